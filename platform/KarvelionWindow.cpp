#include "KarvelionWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <string>
#include <utility>

#include "ClientSizeKeeper.h"
#include "Process.h"
#include "WindowDesign.h"

namespace karvelion::platform {

KarvelionWindow::KarvelionWindow(std::vector<std::shared_ptr<const QtPicture>> holders,
                                 Karvelion::Count count, std::function<void()> shown)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      shown_(std::move(shown)),
      holders_(std::move(holders)),
      presentation_(*this, std::move(count)) {
  surface_ = new PictureSurface(presentation_, this);
  setObjectName("Karvelion");
  setWindowTitle(QString::fromLatin1(kCaption));
  setFixedSize(kClientWidth, kClientHeight);
  new ClientSizeKeeper(*this);
  surface_->setFocus();

  // Centred on the screen, placed by the program itself: without a window manager nothing else
  // would move it from the screen's corner. Until a window manager frames it, the window is its
  // client area alone.
  CentreOnScreen(size());
}

void KarvelionWindow::CentreOnScreen(QSize outer) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect placed(QPoint(0, 0), outer);
    placed.moveCenter(screen->availableGeometry().center());
    move(placed.topLeft());  // the position of the frame's top-left corner, where there is one
  }
}

bool KarvelionWindow::event(QEvent* event) {
  // A window manager frames the window once it maps it and then tells its frame's size: the first
  // move, show or activation that finds a frame centres the window again, frame included.
  if (!framed_ &&
      (event->type() == QEvent::Move || event->type() == QEvent::Show ||
       event->type() == QEvent::WindowActivate) &&
      frameGeometry().size() != size()) {
    framed_ = true;
    CentreOnScreen(frameGeometry().size());
  }
  if (event->type() == QEvent::WindowActivate && !activated_) {
    activated_ = true;
    // The presentation runs from a queued call, so the activation (focus included) completes
    // before RunPresentation takes over the thread for good.
    QMetaObject::invokeMethod(
        this, [this] { presentation_.RunPresentation(); }, Qt::QueuedConnection);
  }
  return QWidget::event(event);
}

void KarvelionWindow::closeEvent(QCloseEvent* event) {
  // A close asked for by the window manager ends the program, as Esc does.
  event->ignore();
  PreEnd();
  EndProgram();
}

PictureRef KarvelionWindow::PictureOf(int holder) {
  if (holder < 1 || holder > static_cast<int>(holders_.size())) {
    RaiseError("Image" + std::to_string(holder), "picture");
  }
  return holders_[static_cast<std::size_t>(holder - 1)];
}

Status KarvelionWindow::ShowPicture(const PictureRef& picture) {
  auto shown = std::dynamic_pointer_cast<const QtPicture>(picture);
  if (!shown) {
    return -1;
  }
  surface_->SetPicture(std::move(shown));
  return 0;
}

void KarvelionWindow::PumpEvents() {
  // The presentation runs inside the dispatch of a posted call, where a nested processEvents
  // alone would leave the events posted meanwhile (repaints among them) waiting: send them first.
  QCoreApplication::sendPostedEvents();
  if (shown_ && surface_->drawn()) {
    std::exchange(shown_, {})();
  }
  // Input that came before the presentation started runs at its first pump, before what came
  // after, once the title card is painted.
  surface_->TakeInput();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

Status KarvelionWindow::PreEnd() {
  hide();
  return 0;
}

void KarvelionWindow::EndProgram() { EndProcess(0); }

void KarvelionWindow::RaiseError(std::string_view object, std::string_view operation) {
  Fail(std::string(object) + ": " + std::string(operation) + " failed");
}

}  // namespace karvelion::platform
