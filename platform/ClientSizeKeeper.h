// Keeps a window of fixed size at that size through what a Wayland compositor asks of it.
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace karvelion::platform {

// A Wayland compositor may maximise any window, from its title bar's button or by its own keys,
// and a maximised window must then take exactly the size the compositor gives it: one held to a
// fixed size answers with another and the compositor ends the connection, and with it the
// program. On Wayland the keeper lifts the window's upper size limit, so that it can take that
// size, and sets the window's own size again whenever it is not maximised (full screen lets a
// window keep a smaller size). Elsewhere it changes nothing: an X11 window manager can hold any
// size it likes, and the window's fixed size tells it which one the window wants.
class ClientSizeKeeper final : public QObject {
 public:
  // Keeps `window`, of fixed size already, at its present size. The window owns the keeper.
  explicit ClientSizeKeeper(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  QSize size_;
};

}  // namespace karvelion::platform
