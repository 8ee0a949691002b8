// The committed built-in pictures must all be in the built-in picture encoding and must differ
// clearly from one another, since the player's tests tell them apart by their pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "jfif/Jfif.h"
#include "jfif/JpegCodec.h"

namespace karvelion {
namespace {

constexpr int kPictureCount = 21;
constexpr int kWidth = 1024;
constexpr int kHeight = 600;

std::filesystem::path PicturePath(int number) {
  return std::filesystem::path(KARVELION_FRAMES_DIR) / ("Image" + std::to_string(number) + ".jpg");
}

class BuiltInPicture : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Frames, BuiltInPicture, ::testing::Range(1, kPictureCount + 1),
                         [](const auto& info) { return "Image" + std::to_string(info.param); });

TEST_P(BuiltInPicture, IsInTheBuiltInEncoding) {
  const std::filesystem::path path = PicturePath(GetParam());
  ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is missing";
  EXPECT_EQ(CheckJfif(support::ReadBytes(path), kWidth, kHeight), std::vector<std::string>{})
      << path;
}

TEST(BuiltInPictures, DifferClearlyFromEachOther) {
  std::vector<std::vector<std::uint8_t>> pictures;
  for (int number = 1; number <= kPictureCount; ++number) {
    const jpeg::DecodedImage image = jpeg::DecompressRgb(support::ReadBytes(PicturePath(number)));
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    pictures.push_back(image.rgb);
  }
  // Some thousands of pixels must differ by more than JPEG noise in some channel: two slots half
  // a cycle apart show the rotors in the same place and differ only in the rods and discs below
  // the housing, a few thousand pixels.
  constexpr int kThreshold = 48;
  constexpr long kMinPixels = 2000;
  for (int a = 0; a < kPictureCount; ++a) {
    for (int b = a + 1; b < kPictureCount; ++b) {
      long differing = 0;
      const auto& pa = pictures[a];
      const auto& pb = pictures[b];
      for (std::size_t i = 0; i < pa.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
          if (std::abs(int{pa[i + c]} - int{pb[i + c]}) > kThreshold) {
            ++differing;
            break;
          }
        }
      }
      EXPECT_GE(differing, kMinPixels) << "Image" << a + 1 << " and Image" << b + 1;
    }
  }
}

}  // namespace
}  // namespace karvelion
