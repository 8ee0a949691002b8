#include "BenchProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace karvelion::bench {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const std::string& logFile) {
  const int log = logFile.empty() ? -1 : open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Everything the child needs is built before the fork: after it, only calls that are safe
  // between fork and exec.
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  // This process's environment with the variables of `env` put in place of their namesakes.
  std::vector<char*> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const auto replaced = [&](const std::string& added) {
      const auto name = added.substr(0, added.find('=') + 1);
      return variable.starts_with(name);
    };
    if (std::none_of(env.begin(), env.end(), replaced)) {
      variables.push_back(*entry);
    }
  }
  for (const std::string& added : env) {
    variables.push_back(const_cast<char*>(added.c_str()));
  }
  variables.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    execvpe(args[0], args.data(), variables.data());
    _exit(127);
  }
  if (log >= 0) {
    close(log);
  }
}

ChildProcess::~ChildProcess() {
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

PrivateXvfb::PrivateXvfb(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Xvfb picks a free display number and writes it to the pipe once it accepts connections. Its
  // complaints about the numbers other servers hold on the way go nowhere.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                               "-nolisten", "tcp"},
      std::vector<std::string>{}, "/dev/null");
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
  }
  display_ = ":" + number;
}

}  // namespace karvelion::bench
