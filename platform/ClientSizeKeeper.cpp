#include "ClientSizeKeeper.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace karvelion::platform {

ClientSizeKeeper::ClientSizeKeeper(QWidget& window)
    : QObject(&window), window_(window), size_(window.size()) {
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    // The compositor is told the smallest size alone; the largest is the keeper's to hold.
    window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_.installEventFilter(this);
  }
}

bool ClientSizeKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Resize && !window_.isMaximized() &&
      window_.size() != size_) {
    window_.resize(size_);
  }
  return false;
}

}  // namespace karvelion::platform
