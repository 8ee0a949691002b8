// The window and event services the presentation relies on.
//
// The presentation's own logic (Karvelion) reaches the platform only through this interface, so
// the same logic runs on the Qt layer in the program and on a scripted platform in the tests.
#pragma once

#include <memory>
#include <string_view>

namespace karvelion {

// A decoded picture. What it holds and how it is drawn is the platform's business.
class Picture {
 public:
  virtual ~Picture() = default;
};

// A counted reference to a decoded picture: shared with its holder, never copied.
using PictureRef = std::shared_ptr<const Picture>;

// Result of a platform operation that can fail: negative means failure.
using Status = int;

class Platform {
 public:
  virtual ~Platform() = default;

  // The picture that holder `Image<holder>` carries (holder 1 to 21), decoded when the window was
  // built. Every call hands out another reference to the same picture.
  virtual PictureRef PictureOf(int holder) = 0;

  // Makes `picture` the picture of the surface Picture1. It is on screen from the next event pump
  // on at the latest; the caller keeps its reference.
  virtual Status ShowPicture(const PictureRef& picture) = 0;

  // Runs every pending event, with its handler, and every pending repaint, then returns.
  virtual void PumpEvents() = 0;

  // The call on the window made just before the program ends.
  virtual Status PreEnd() = 0;

  // Ends the process at once; nothing of the program runs after it.
  [[noreturn]] virtual void EndProgram() = 0;

  // Ends the program with the platform's standard error message for a failed operation.
  [[noreturn]] virtual void RaiseError(std::string_view object, std::string_view operation) = 0;
};

}  // namespace karvelion
