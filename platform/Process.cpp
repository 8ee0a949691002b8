#include "Process.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>

namespace karvelion::platform {

void EndProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void Fail(std::string_view message) {
  std::fprintf(stderr, "karvelion: %.*s\n", static_cast<int>(message.size()), message.data());
  EndProcess(1);
}

std::string Describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

namespace {

// The net that Qt's messages go to while there is one.
FailureNet* net = nullptr;

// Called for an exception that nothing catches, where the program would otherwise abort: it has
// not been unwound, and nothing of it should run any more.
[[noreturn]] void OnTerminate() {
  if (const std::exception_ptr failure = std::current_exception()) {
    Fail(Describe(failure));
  }
  Fail("ended by an internal error");
}

QString FirstLine(const QString& text) { return text.section('\n', 0, 0).trimmed(); }

// The signals of a crash, each with the line it ends the program with.
struct Crash {
  int signal;
  std::string_view line;
};
constexpr Crash kCrashes[] = {
    {SIGSEGV, "karvelion: crashed: invalid memory access (SIGSEGV)\n"},
    {SIGBUS, "karvelion: crashed: invalid memory access (SIGBUS)\n"},
    {SIGILL, "karvelion: crashed: illegal instruction (SIGILL)\n"},
    {SIGFPE, "karvelion: crashed: arithmetic error (SIGFPE)\n"},
    {SIGABRT, "karvelion: crashed: aborted (SIGABRT)\n"},
    {SIGTRAP, "karvelion: crashed: trap (SIGTRAP)\n"},
};

// Runs in the crashed thread, in the middle of whatever it was doing: only calls that are safe
// there, so no stdio.
void OnCrash(int signal) {
  for (const Crash& crash : kCrashes) {
    if (crash.signal == signal) {
      [[maybe_unused]] const ssize_t written =
          write(STDERR_FILENO, crash.line.data(), crash.line.size());
    }
  }
  _exit(1);
}

}  // namespace

FailureNet::FailureNet(std::chrono::seconds patience) {
  net = this;
  qtHandler_ = qInstallMessageHandler(OnMessage);
  terminateHandler_ = std::set_terminate(OnTerminate);
  for (const Crash& crash : kCrashes) {
    struct sigaction current {};
    if (sigaction(crash.signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction onCrash {};
      onCrash.sa_handler = OnCrash;
      sigemptyset(&onCrash.sa_mask);
      sigaction(crash.signal, &onCrash, nullptr);
      caughtSignals_.push_back(crash.signal);
    }
  }
  try {
    watchdog_ = std::thread([this, patience] { Watch(patience); });
  } catch (const std::system_error& error) {
    throw std::system_error(error.code(), "cannot start the thread that watches the start");
  }
}

FailureNet::~FailureNet() {
  if (watchdog_.joinable()) {
    Started();
  }
  for (const int signal : caughtSignals_) {
    std::signal(signal, SIG_DFL);
  }
  std::set_terminate(terminateHandler_);
  qInstallMessageHandler(qtHandler_);
  net = nullptr;
}

void FailureNet::Started() {
  {
    const std::lock_guard lock(mutex_);
    started_ = true;
  }
  startedChanged_.notify_all();
  watchdog_.join();
}

void FailureNet::Shown() {
  const std::lock_guard lock(mutex_);
  shown_ = true;
  held_.clear();
}

void FailureNet::Watch(std::chrono::seconds patience) {
  std::unique_lock lock(mutex_);
  if (!startedChanged_.wait_for(lock, patience, [this] { return started_; })) {
    FailWithHeld(
        QStringLiteral("the start did not finish within %1 seconds").arg(patience.count()));
  }
}

void FailureNet::FailWithHeld(const QString& what) {
  QString line = what;
  if (!held_.isEmpty()) {
    line += QStringLiteral(" (before that: %1)").arg(held_);
  }
  Fail(line.toLocal8Bit().toStdString());
}

void FailureNet::OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (net != nullptr) {
    net->Take(type, context, text);
  }
}

void FailureNet::Take(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::lock_guard lock(mutex_);
  if (shown_ && type != QtFatalMsg) {
    if (qtHandler_ != nullptr) {
      qtHandler_(type, context, text);
    }
    return;
  }
  // Qt goes on without a thread of its own that it could not start, and says so only in a
  // message; without its thread that reads the display's events the window would never hear
  // from the display.
  const bool threadFailed =
      type == QtCriticalMsg && text.startsWith(QLatin1String("QThread::start: "));
  if (type == QtFatalMsg || threadFailed) {
    FailWithHeld((started_ ? QStringLiteral("Qt failed: ") : QStringLiteral("cannot start Qt: ")) +
                 FirstLine(text));
  }
  if (type != QtDebugMsg) {
    held_ += (held_.isEmpty() ? QString() : QStringLiteral("; ")) + FirstLine(text);
  }
}

}  // namespace karvelion::platform
