// Child processes for the benchmarks: the programs under measurement, and a private Xvfb for them
// to show their windows on, so nothing appears on a desktop and no other client shares the server.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace karvelion::bench {

// A child process, killed and reaped when its owner goes.
class ChildProcess {
 public:
  // Runs `argv` with the variables `env` ("NAME=value") added to this process's environment, its
  // stdin from /dev/null and its stdout and stderr written to `logFile` (kept as they are when
  // empty).
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& logFile = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Xvfb on a free display number, with one 24-bit screen.
class PrivateXvfb {
 public:
  explicit PrivateXvfb(int width = 1280, int height = 1024);

  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

}  // namespace karvelion::bench
