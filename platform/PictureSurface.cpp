#include "PictureSurface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <utility>

#include "Karvelion.h"
#include "WindowDesign.h"

namespace karvelion::platform {

namespace {

// Button and shift states in the handlers' terms: one bit per button (1 primary, 2 secondary,
// 4 middle) and per modifier (1 Shift, 2 Ctrl, 4 Alt).
int ButtonState(Qt::MouseButtons buttons) {
  return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
         (buttons & Qt::MiddleButton ? 4 : 0);
}

int ShiftState(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

}  // namespace

PictureSurface::PictureSurface(Karvelion& presentation, QWidget* parent)
    : QFrame(parent), presentation_(presentation) {
  setObjectName("Picture1");
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(kSurfaceBorder);
  setGeometry(0, 0, kSurfaceWidth, kSurfaceHeight);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // paintEvent covers every pixel itself; nothing needs painting beneath it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureSurface::SetPicture(std::shared_ptr<const QtPicture> picture) {
  if (picture == picture_) {
    return;  // already on the surface
  }
  picture_ = std::move(picture);
  update(contentsRect());
}

void PictureSurface::TakeInput() {
  if (taking_) {
    return;
  }
  taking_ = true;
  // A handler may end the program: what it ran before stays run.
  for (const Handler& handler : std::exchange(held_, {})) {
    handler(presentation_);
  }
}

void PictureSurface::Deliver(Handler handler) {
  if (taking_) {
    handler(presentation_);
  } else {
    held_.push_back(std::move(handler));
  }
}

void PictureSurface::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!painter.isActive()) {
    // Qt has nothing to draw the window into (the display gave it no memory for the window's
    // contents, say): the program would run on with a blank window.
    qFatal("cannot draw the window");
  }
  const QRect inner = contentsRect();
  QRect covered;
  if (picture_) {
    // The picture is cut at the inner area's edges: its rightmost columns are never seen.
    covered = QRect(inner.topLeft(), picture_->image().size()).intersected(inner);
    const QRect target = covered.intersected(event->rect());
    if (!target.isEmpty()) {
      painter.drawImage(target, picture_->image(), target.translated(-inner.topLeft()));
      drawn_ = true;
    }
  }
  const QRegion background = QRegion(inner).subtracted(covered).intersected(event->rect());
  for (const QRect& rect : background) {
    painter.fillRect(rect, palette().window());
  }
  drawFrame(&painter);
}

void PictureSurface::keyPressEvent(QKeyEvent* event) {
  // The commands follow the typed character. Esc is code 27 whatever text the platform gives it;
  // keys that type no character raise nothing.
  if (event->key() == Qt::Key_Escape) {
    Deliver([](Karvelion& presentation) { presentation.OnKeyPress(kEscape); });
    return;
  }
  for (const QChar character : event->text()) {
    const auto code = static_cast<std::int16_t>(character.unicode());
    Deliver([code](Karvelion& presentation) { presentation.OnKeyPress(code); });
  }
}

void PictureSurface::mouseMoveEvent(QMouseEvent* event) {
  const QRect inner = contentsRect();
  const int column = static_cast<int>(std::floor(event->position().x())) - inner.left();
  const int row = static_cast<int>(std::floor(event->position().y())) - inner.top();
  // With no button held only the inner area reports positions; while one is held, moves keep
  // coming from anywhere, by the same rule.
  const bool inside = column >= 0 && column < inner.width() && row >= 0 && row < inner.height();
  if (event->buttons() == Qt::NoButton && !inside) {
    return;
  }
  const ScalePoint point = ToSurfaceScale(column, row);
  const int button = ButtonState(event->buttons());
  const int shift = ShiftState(event->modifiers());
  Deliver(
      [=](Karvelion& presentation) { presentation.OnMouseMove(button, shift, point.x, point.y); });
}

void PictureSurface::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    clickPending_ = true;
  }
}

void PictureSurface::mouseReleaseEvent(QMouseEvent* event) {
  // A click is the primary button going down and coming up again over the surface.
  if (event->button() != Qt::LeftButton || !clickPending_) {
    return;
  }
  clickPending_ = false;
  if (rect().contains(event->position().toPoint())) {
    Deliver([](Karvelion& presentation) { presentation.OnClick(); });
  }
}

void PictureSurface::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first click of the pair has already given its Click; the second press gives the double
  // click, and its release no further Click.
  if (event->button() != Qt::LeftButton) {
    return;
  }
  clickPending_ = false;
  Deliver([](Karvelion& presentation) { presentation.OnDblClick(); });
}

bool PictureSurface::focusNextPrevChild(bool /*next*/) {
  // The surface is the only control that takes the focus: Tab is a character like any other.
  return false;
}

}  // namespace karvelion::platform
