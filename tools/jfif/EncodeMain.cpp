// karvelion-encode INPUT.ppm OUTPUT.jpg
//
// Encodes a binary PPM picture into the built-in picture encoding, checks its own output with
// CheckJfif and writes it only if it conforms. Exits non-zero with a message on any failure.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>

#include "jfif/Files.h"
#include "jfif/Jfif.h"
#include "jfif/Ppm.h"

namespace {

int Run(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: karvelion-encode INPUT.ppm OUTPUT.jpg\n";
    return 2;
  }
  const std::filesystem::path input = argv[1];
  const std::filesystem::path output = argv[2];

  const karvelion::RgbImage image = karvelion::ReadPpm(input);
  const std::vector<std::uint8_t> jpeg =
      karvelion::EncodeJfif(image.rgb, image.width, image.height);
  const std::vector<std::string> problems = karvelion::CheckJfif(jpeg, image.width, image.height);
  if (!problems.empty()) {
    std::cerr << "karvelion-encode: the encoded picture deviates from the required encoding:\n";
    for (const std::string& line : problems) std::cerr << "  " << line << '\n';
    return 1;
  }
  karvelion::WriteFileAtomically(output, jpeg);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "karvelion-encode: " << error.what() << '\n';
    return 1;
  }
}
