// How the real program's start ends when something it needs is missing: no display, a built-in
// picture that cannot be decoded, too little memory, a thread that cannot start. Each ends the
// program with one line of its own that says what failed, and status 1; never an abort, a crash
// or a start that never ends.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Pictures.h"
#include "WindowDesign.h"
#include "XSession.h"

namespace karvelion::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The program gives a start that does not finish 60 s before it ends it; the rest is room for a
// loaded machine.
constexpr auto kStartEnds = 120s;
constexpr auto kPatience = 60s;

// Built with the sanitizers, the program cannot start under any limit of its address space (they
// reserve terabytes of it first thing), and they report a crash themselves, at length.
#if KARVELION_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr const char* kNoLimits =
    "built with the sanitizers, which need more address space than any limit";

// What the program wrote to `log`, all of it.
std::string Output(const std::string& log) {
  QFile file(QString::fromStdString(log));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The program, already ended or about to, ends with status 1 and one line on its output (`log`)
// that starts with "karvelion: " and then `says`; returns the line.
std::string ExpectEndsWithItsOwnLine(Process& program, const std::string& log,
                                     const std::string& says) {
  EXPECT_EQ(program.WaitForExit(kStartEnds), std::optional<int>(1));
  const std::string output = Output(log);
  EXPECT_EQ(output.find('\n'), output.size() - 1) << "not one line: " << output;
  EXPECT_TRUE(output.starts_with("karvelion: " + says)) << output;
  return output.substr(0, output.find('\n'));
}

// Starts `binary` on `x`, its output in `log`, under the resource limits `limits` (options of
// prlimit, which sets them and then becomes the program) and, where `processors` is not empty,
// on those processors alone (taskset's list; taskset then becomes prlimit).
std::unique_ptr<Process> LaunchUnder(const XServer& x, const std::string& log, const char* binary,
                                     const std::vector<std::string>& limits,
                                     const std::string& processors = "") {
  std::vector<std::string> args = limits;
  args.insert(args.end(), {"--", binary});
  if (processors.empty()) {
    return x.Launch("prlimit", log, args);
  }
  args.insert(args.begin(), {"-c", processors, "prlimit"});
  return x.Launch("taskset", log, args);
}

// The first `count` processors this process may run on, as taskset lists them; empty when it may
// run on no more than that, where pinning changes nothing.
std::string FirstProcessors(int count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) <= count) {
    return {};
  }
  std::string list;
  for (int cpu = 0, found = 0; cpu < CPU_SETSIZE && found < count; ++cpu) {
    if (CPU_ISSET(cpu, &set)) {
      list += (found++ == 0 ? "" : ",") + std::to_string(cpu);
    }
  }
  return list;
}

// One failure that can be made to happen, the line it must give, and how to make it happen.
struct Failure {
  const char* what;
  const char* says;                 // what the line says after "karvelion: "
  const char* binary;               // the program, or one built like it
  std::vector<std::string> limits;  // prlimit's options; none to start the program as it is
  std::string processors = {};      // taskset's list, or all this process may run on
};

// Starts `failure`'s program on `x` and expects the line; returns it.
std::string ExpectLine(const XServer& x, const Failure& failure) {
  SCOPED_TRACE(failure.what);
  const std::string log = ::testing::TempDir() + "karvelion-startup.log";
  std::unique_ptr<Process> program =
      failure.limits.empty()
          ? x.Launch(failure.binary, log)
          : LaunchUnder(x, log, failure.binary, failure.limits, failure.processors);
  return ExpectEndsWithItsOwnLine(*program, log, failure.says);
}

// Failures that need no limit, so the sanitized build meets them too.
TEST(StartUpFailureTest, NoDisplayOrAPictureThatCannotBeDecodedEndsWithItsOwnLine) {
  const std::string log = ::testing::TempDir() + "karvelion-nodisplay.log";
  // An X display that is not there, or none at all, and no Wayland display, unset or empty: Qt's
  // Wayland platform, where it is installed, must not be tried (its library would print a line of
  // its own), nor run without a runtime folder.
  for (const char* display : {"DISPLAY=:9999", "DISPLAY"}) {
    for (const char* wayland : {"WAYLAND_DISPLAY", "WAYLAND_DISPLAY="}) {
      SCOPED_TRACE(std::string(display) + ", " + wayland);
      Process program({KARVELION_BINARY},
                      {display, wayland, "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"},
                      log);
      // What Qt said is in the line: that it could not connect to the display.
      const std::string line = ExpectEndsWithItsOwnLine(program, log, "cannot start Qt: ");
      EXPECT_NE(line.find("could not connect to display"), std::string::npos) << line;
    }
  }

  const XServer x;
  ExpectLine(x, {"a built-in picture cut off halfway",
                 "cannot decode the built-in picture Image3: ",
                 KARVELION_CUT_PICTURE_BINARY,
                 {}});
}

// A display that takes connections and never answers them, as a display server that has stopped
// does: an X socket (in the abstract namespace, which the X library tries first) that no one
// reads.
class SilentDisplay {
 public:
  SilentDisplay() : socket_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    for (int number = 600; number < 700 && name_.empty(); ++number) {
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, path.data(), path.size());  // sun_path[0] = 0: abstract
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (bind(socket_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
          listen(socket_, 4) == 0) {
        name_ = ":" + std::to_string(number);
      }
    }
  }
  ~SilentDisplay() { close(socket_); }
  SilentDisplay(const SilentDisplay&) = delete;
  SilentDisplay& operator=(const SilentDisplay&) = delete;

  // The display's name, empty when no number was free.
  const std::string& name() const { return name_; }

 private:
  int socket_;
  std::string name_;
};

// A start that does not finish, here waiting for a display that never answers, ends after the
// program's patience of 60 s with a line that says so.
TEST(StartUpFailureTest, AStartThatDoesNotFinishEndsWithItsOwnLine) {
  const SilentDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no free display number";
  const std::string log = ::testing::TempDir() + "karvelion-silent.log";
  Process program({KARVELION_BINARY}, {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"}, log);
  ExpectEndsWithItsOwnLine(program, log, "the start did not finish within 60 seconds");
}

// A crash, here made by the signals a crash raises (an invalid memory access, an abort in a
// library), ends the program with a line and status 1 instead of a core dump, at any time: the
// program is running.
TEST(StartUpFailureTest, ACrashEndsWithItsOwnLine) {
  if (kSanitized) {
    GTEST_SKIP() << "built with the sanitizers, which report crashes themselves";
  }
  const XServer x;
  const std::string log = ::testing::TempDir() + "karvelion-crash.log";
  for (const auto& [signal, says] : {std::pair{SIGSEGV, "crashed: invalid memory access (SIGSEGV)"},
                                     std::pair{SIGABRT, "crashed: aborted (SIGABRT)"}}) {
    SCOPED_TRACE(says);
    std::unique_ptr<Process> program = x.Launch(KARVELION_BINARY, log);
    ASSERT_NE(x.x().FindWindow(platform::kCaption, kPatience), 0u);
    kill(program->pid(), signal);
    ExpectEndsWithItsOwnLine(*program, log, says);
  }
}

// Failures made with resource limits: an address space too small for the pictures, and thread
// stacks larger than the address space leaves room for. The program starts the thread that
// watches the start, takes the block of pictures and starts the decoder thread, which on one
// processor starts no helpers; then Qt starts the thread that reads the display's events. A
// stack of 600 MiB leaves room in 1 GiB for the first thread only, in 1.7 GiB for the first two.
TEST(StartUpFailureTest, TooLittleMemoryOrAThreadThatCannotStartEndsWithItsOwnLine) {
  if (kSanitized) {
    GTEST_SKIP() << kNoLimits;
  }
  const XServer x;
  const std::vector<Failure> failures = {
      {"an address space too small for the pictures",
       "not enough memory for the built-in pictures",
       KARVELION_BINARY,
       {"--as=104857600"}},
      {"a decoder thread that cannot start",
       "cannot start a picture decoder thread: ",
       KARVELION_BINARY,
       {"--as=1073741824", "--stack=629145600"}},
      {"a thread of Qt's that cannot start",
       "cannot start Qt: QThread::start: ",
       KARVELION_BINARY,
       {"--as=1782579200", "--stack=629145600"},
       FirstProcessors(1)},
      {"the watching thread that cannot start",
       "cannot start the thread that watches the start: ",
       KARVELION_BINARY,
       {"--as=1073741824", "--stack=2147483648"}},
  };
  for (const Failure& failure : failures) {
    ExpectLine(x, failure);
  }
}

// Under any limit of its address space the program either runs (its title card shows and Esc
// ends it with status 0) or ends with a line of its own and status 1. Where the limit falls,
// and how many decoder threads start, decides what runs short first: the block of pictures, a
// thread's stack, Qt's platform plugin, Qt's own threads, an allocation inside Qt or libjpeg.
// Every other limit runs on two processors, where fewer decoder threads start.
TEST(AddressSpaceTest, UnderEveryLimitTheProgramRunsOrEndsWithItsOwnLine) {
  if (kSanitized) {
    GTEST_SKIP() << kNoLimits;
  }
  const XServer x;
  const Pictures pictures(KARVELION_FRAMES_DIR);
  const std::string log = ::testing::TempDir() + "karvelion-address-space.log";
  const std::string two = FirstProcessors(2);
  for (int megabytes = 100; megabytes <= 400; megabytes += 10) {
    const std::string processors = megabytes % 20 == 10 ? two : "";
    SCOPED_TRACE(std::to_string(megabytes) + " MiB" +
                 (processors.empty() ? "" : " on processors " + processors));
    std::unique_ptr<Process> program = LaunchUnder(
        x, log, KARVELION_BINARY, {"--as=" + std::to_string(megabytes << 20)}, processors);

    // Until it ends or its title card shows.
    Window window = 0;
    bool titleCard = false;
    const Clock::time_point deadline = Clock::now() + kStartEnds;
    while (!titleCard && program->Running() && Clock::now() < deadline) {
      if (window == 0) {
        window = x.x().FindWindow(platform::kCaption, 0ms);
      } else {
        const QImage shot = x.x().Capture(window);
        titleCard = !shot.isNull() && pictures.SlotShown(shot, kTitle) == kTitle;
      }
      std::this_thread::sleep_for(10ms);
    }
    std::string outcome = "runs";
    if (titleCard) {
      EXPECT_TRUE(x.Key("Escape"));
      EXPECT_EQ(program->WaitForExit(kPatience), std::optional<int>(0));
    } else if (program->Running()) {
      ADD_FAILURE() << "neither ended nor showed its title card"
                    << (window != 0 ? " (its window is up)" : "");
      outcome = "stuck";
    } else {
      outcome = ExpectEndsWithItsOwnLine(*program, log, "");
    }
    std::cout << megabytes << " MiB" << (processors.empty() ? "" : " (2 processors)") << ": "
              << outcome << '\n';
  }
}

}  // namespace
}  // namespace karvelion::e2e
