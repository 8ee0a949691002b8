// Folders of their own for the files a run of tests or benchmarks writes, so that two runs at once
// never write to the same file.
#pragma once

#include <stdlib.h>  // mkdtemp

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace karvelion::support {

// A new, empty folder `<parent>/<name>-XXXXXX` that no other process has: mkdtemp makes it, or
// fails, in one step. Throws std::runtime_error when it cannot be made.
inline std::filesystem::path MakeFolder(const std::filesystem::path& parent,
                                        const std::string& name) {
  std::string pattern = (parent / (name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder like " + pattern);
  }
  return pattern;
}

// A folder of one run's own under the system's temporary folder, removed with the object unless
// the run keeps it.
class RunFolder {
 public:
  explicit RunFolder(const std::string& name)
      : path_(MakeFolder(std::filesystem::temp_directory_path(), name)) {}
  ~RunFolder() {
    if (!kept_) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Leaves the folder and what it holds in place, for a look at what went wrong.
  void Keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

// A new folder of the current test's own, named after it, in the run's folder: for files whose
// names the test fixes. Defined in TestMain.cpp, for the suites linked with karvelion_test_main.
std::filesystem::path TestFolder();

}  // namespace karvelion::support
