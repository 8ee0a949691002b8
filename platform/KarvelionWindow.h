// The one window of the program, and the window and event services the presentation uses.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "Karvelion.h"
#include "PictureSurface.h"
#include "Platform.h"
#include "QtPicture.h"

namespace karvelion::platform {

class KarvelionWindow final : public QWidget, private Platform {
 public:
  // `holders` are the decoded built-in pictures, element i carrying the picture of Image<i + 1>.
  // `count` makes the presentation's counting passes: the program counts with CountTo; tests
  // count without spending the passes. `shown`, where given, is called once, when the window has
  // drawn its first picture.
  explicit KarvelionWindow(std::vector<std::shared_ptr<const QtPicture>> holders,
                           Karvelion::Count count = CountTo, std::function<void()> shown = {});

  PictureSurface& Picture1() { return *surface_; }
  Karvelion& presentation() { return presentation_; }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Platform
  PictureRef PictureOf(int holder) override;
  Status ShowPicture(const PictureRef& picture) override;
  void PumpEvents() override;
  Status PreEnd() override;
  [[noreturn]] void EndProgram() override;
  [[noreturn]] void RaiseError(std::string_view object, std::string_view operation) override;

  // Moves the window so that a rectangle of `outer` at its top-left corner, the window with its
  // frame, is centred on the screen.
  void CentreOnScreen(QSize outer);

  bool activated_ = false;       // the first activation has started the presentation
  bool framed_ = false;          // centred again with the window manager's frame
  std::function<void()> shown_;  // called once the first picture is drawn, then emptied

  std::vector<std::shared_ptr<const QtPicture>> holders_;
  Karvelion presentation_;
  // Child widget, owned by this window. Built in the constructor's body, once every member above
  // has its value: building it already sends this window events.
  PictureSurface* surface_ = nullptr;
};

}  // namespace karvelion::platform
