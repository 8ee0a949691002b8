// How the process ends: at once, with nothing of the program running after it, and where it
// fails with one line that says what failed.
#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace karvelion::platform {

// Ends the process at once with `status`, after flushing what was written to stdout and stderr.
// No destructor and no handler runs.
[[noreturn]] void EndProcess(int status);

// Writes "karvelion: <message>" as one line on stderr and ends the process with status 1.
[[noreturn]] void Fail(std::string_view message);

// What went wrong, in words, for the exception `failure`: its own message, or "out of memory" for
// an allocation that failed.
std::string Describe(std::exception_ptr failure);

// While it exists, every failure that would otherwise abort the program or leave it stuck ends it
// with one line on stderr that says what failed ("karvelion: ...") and status 1:
// - an exception that nothing catches, on any thread;
// - a fatal message from Qt, and until Started one that says that Qt could not start a thread of
//   its own;
// - a crash (an invalid memory access, an abort): libraries that find no memory where they
//   expected some end that way. A signal that something else already handles (a sanitizer's)
//   is left to it;
// - a start that has not finished after `patience`: where memory runs out in the middle of
//   connecting to the display, Qt can wait for its own event thread for ever.
// Until Shown, Qt's other messages are held back: a start that fails shows them in its line, a
// start that succeeds drops them. From then on they go out as Qt writes them.
// One for the program, made first thing in main: the handlers are plain functions, and Qt's
// message handler reaches it through a pointer that is set while it exists. Throws
// std::system_error when the thread that watches the start cannot start.
class FailureNet {
 public:
  explicit FailureNet(std::chrono::seconds patience = std::chrono::seconds(60));
  ~FailureNet();
  FailureNet(const FailureNet&) = delete;
  FailureNet& operator=(const FailureNet&) = delete;

  // The start is over: the window is up. Ends the watch on the start's time.
  void Started();
  // The window has drawn its first picture: what Qt said while it got there was no failure.
  void Shown();

 private:
  static void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
  void Take(QtMsgType type, const QMessageLogContext& context, const QString& text);
  // Ends the program with `what` and the messages held back, as one line. With mutex_ held.
  [[noreturn]] void FailWithHeld(const QString& what);
  // Waits for Started, and ends the program when it does not come within `patience`.
  void Watch(std::chrono::seconds patience);

  std::mutex mutex_;  // Qt's threads write messages too
  std::condition_variable startedChanged_;
  bool started_ = false;
  bool shown_ = false;
  QString held_;  // the first line of each message held back, "; " between them
  QtMessageHandler qtHandler_ = nullptr;
  std::terminate_handler terminateHandler_ = nullptr;
  std::vector<int> caughtSignals_;
  std::thread watchdog_;  // last: it starts once the rest is ready
};

}  // namespace karvelion::platform
