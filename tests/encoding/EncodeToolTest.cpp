// The PPM reader and the karvelion-encode command line, which the rendering pipeline calls.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "RunFolder.h"
#include "TestSupport.h"
#include "jfif/Jfif.h"
#include "jfif/JpegCodec.h"
#include "jfif/Ppm.h"

namespace karvelion {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a PPM file as header text followed by raw sample bytes.
Bytes Ppm(const std::string& header, const Bytes& samples) {
  Bytes file(header.begin(), header.end());
  file.insert(file.end(), samples.begin(), samples.end());
  return file;
}

TEST(Ppm, ReadsHeaderWithCommentsAndIgnoresBytesAfterTheData) {
  const Bytes samples = support::GradientPicture(3, 2);
  Bytes file = Ppm("P6\n# made by a renderer\n3 # width\n2\n255\n", samples);
  // A trailing byte past width x height x 3 samples, which the parser must ignore.
  file.push_back(0x42);
  const RgbImage image = ParsePpm(file);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.rgb, samples);
}

TEST(Ppm, SampleBytesThatLookLikeWhitespaceAreData) {
  // The single whitespace byte after maxval ends the header, even if samples start with spaces.
  const Bytes samples = {' ', '\n', '\t', '#', '1', '2'};
  // The space and newline at the start of the samples are data, because only the single byte after
  // "255" ends the header.
  EXPECT_EQ(ParsePpm(Ppm("P6 2 1 255\n", samples)).rgb, samples);
}

TEST(Ppm, RejectsBadFilesWithAClearMessage) {
  const struct {
    Bytes file;
    const char* message;
  } cases[] = {
      {Ppm("P3\n1 1\n255\n", {1, 2, 3}), "magic number P6 missing"},
      {{}, "magic number P6 missing"},
      {Ppm("P6\n1\n", {}), "missing height"},
      {Ppm("P6\nx 1 255\n", {1, 2, 3}), "missing width"},
      {Ppm("P6\n0 1 255\n", {}), "is empty"},
      {Ppm("P6\n1 1 65535\n", {1, 2, 3, 4, 5, 6}), "unsupported PPM maxval 65535"},
      {Ppm("P6\n1 1 255", {}), "no whitespace after maxval"},
      {Ppm("P6\n2 2 255\n", {1, 2, 3}), "PPM data is short"},
      {Ppm("P6\n99999999 1 255\n", {}), "too large"},
  };
  // ADD_FAILURE runs only when parsing did not throw, and an exception other than runtime_error
  // escapes the loop and fails the test.
  for (const auto& c : cases) {
    try {
      ParsePpm(c.file);
      ADD_FAILURE() << "accepted " << std::string(c.file.begin(), c.file.end());
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << error.what() << " does not mention " << c.message;
    }
  }
}

int RunEncoder(const std::string& arguments, const std::filesystem::path& log) {
  const std::string command =
      std::string("'") + KARVELION_ENCODE_TOOL + "' " + arguments + " 2>'" + log.string() + "'";
  const int status = std::system(command.c_str());
  // An abnormal shell termination gives -1, which callers see as a nonzero exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string ReadText(const std::filesystem::path& path) {
  const Bytes bytes = support::ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST(EncodeTool, WritesConformingPictureFromPpm) {
  const std::filesystem::path dir = support::TestFolder();
  const Bytes samples = support::GradientPicture(40, 30);
  support::WriteBytes(dir / "in.ppm", Ppm("P6\n40 30\n255\n", samples));
  const auto output = dir / "out.jpg";

  const auto log = dir / "log";
  ASSERT_EQ(RunEncoder(Quoted(dir / "in.ppm") + " " + Quoted(output), log), 0) << ReadText(log);
  const Bytes jpeg = support::ReadBytes(output);
  EXPECT_EQ(CheckJfif(jpeg, 40, 30), std::vector<std::string>{});
  // Beyond conforming, the tool's output must match EncodeJfif on the same samples byte for byte.
  EXPECT_EQ(jpeg, EncodeJfif(samples, 40, 30));
}

TEST(EncodeTool, FailsWithMessageAndWritesNothing) {
  const std::filesystem::path dir = support::TestFolder();
  support::WriteBytes(dir / "good.ppm", Ppm("P6\n4 4\n255\n", support::GradientPicture(4, 4)));
  support::WriteBytes(dir / "short.ppm", Ppm("P6\n40 30\n255\n", {1, 2, 3}));
  // A plain-text PPM with magic P3, which the tool must refuse.
  support::WriteBytes(dir / "ascii.ppm", Ppm("P3\n1 1\n255\n1 2 3\n", {}));
  const auto output = dir / "out.jpg";
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {Quoted(dir / "missing.ppm") + " " + Quoted(output), "cannot open"},
      {Quoted(dir / "short.ppm") + " " + Quoted(output), "PPM data is short"},
      {Quoted(dir / "ascii.ppm") + " " + Quoted(output), "magic number P6 missing"},
      {Quoted(dir / "good.ppm"), "usage: karvelion-encode INPUT.ppm OUTPUT.jpg"},
      {Quoted(dir / "good.ppm") + " " + Quoted(dir / "no-such-dir" / "out.jpg"), "cannot create"},
  };
  for (const auto& c : cases) {
    const auto log = dir / "log";
    EXPECT_NE(RunEncoder(c.arguments, log), 0) << c.arguments;
    const std::string text = ReadText(log);
    EXPECT_NE(text.find(c.message), std::string::npos) << c.arguments << " printed: " << text;
    // No case may leave out.jpg behind, and the check after each run keeps a failure from being
    // blamed on a later case.
    EXPECT_FALSE(std::filesystem::exists(output)) << c.arguments;
  }
}

}  // namespace
}  // namespace karvelion
