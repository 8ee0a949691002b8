// main() of the test suites that write files: logs of the programs they start, histories of
// failures, files they make and read back. Each run writes them to a folder of its own under the
// system's temporary folder, which the tests reach as ::testing::TempDir(), so that two runs at
// once never write to the same file. The folder goes when every test passed; when one failed, or
// the run was cut short, it stays with all that was written, and the output names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "RunFolder.h"

namespace karvelion::support {

std::filesystem::path TestFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '-');
  return MakeFolder(::testing::TempDir(), name);
}

}  // namespace karvelion::support

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) {
    return RUN_ALL_TESTS();  // lists the tests, runs none: no folder, nothing printed but the list
  }
  const std::string program = std::filesystem::path(argv[0]).filename().string();
  karvelion::support::RunFolder folder("karvelion-" + program);
  setenv("TEST_TMPDIR", folder.path().c_str(), 1);  // what ::testing::TempDir() gives
  std::cout << "Files of this run: " << folder.path().string() << "/\n";
  const int status = RUN_ALL_TESTS();
  if (status != 0) {
    folder.Keep();
    std::cout << "A test failed: the files of this run are kept in " << folder.path().string()
              << "/\n";
  }
  return status;
}
