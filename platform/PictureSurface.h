// Picture1: the surface that shows one picture at a time and takes all of the window's input.
#pragma once

#include <QFrame>
#include <functional>
#include <vector>

#include "QtPicture.h"

namespace karvelion {
class Karvelion;
}

namespace karvelion::platform {

class PictureSurface final : public QFrame {
 public:
  // Input goes to the handlers of `presentation`.
  PictureSurface(Karvelion& presentation, QWidget* parent);

  // Draws `picture` at natural size, its top-left corner on the inner area's top-left corner.
  // The surface keeps a reference; the screen shows it from the next repaint on.
  void SetPicture(std::shared_ptr<const QtPicture> picture);

  // Input reaches the handlers only once the presentation runs: until the first call of this,
  // made at its first event pump, the surface holds what comes, in order. Runs what it held; from
  // then on input goes to the handlers as it comes.
  void TakeInput();

  // True once the surface has drawn a picture.
  bool drawn() const { return drawn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  using Handler = std::function<void(Karvelion&)>;
  // Runs `handler` on the presentation, or holds it while input is not taken yet.
  void Deliver(Handler handler);

  Karvelion& presentation_;
  std::shared_ptr<const QtPicture> picture_;
  bool clickPending_ = false;  // the primary button went down here and may make a click
  bool drawn_ = false;         // a picture has been drawn
  bool taking_ = false;        // the presentation has started to take input
  std::vector<Handler> held_;  // input that came before, in order
};

}  // namespace karvelion::platform
