/*
 * Round-trips gradient pictures through EncodeJfif and jpeg::DecompressRgb at several sizes. Each
 * file must pass CheckJfif with no complaints, decode to the same size without warnings, and stay
 * within a mean byte error under 3 and a worst error of 16. A second test expects
 * std::invalid_argument when the buffer and the size disagree, or when the size is zero or
 * negative.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "TestSupport.h"
#include "jfif/Jfif.h"
#include "jfif/JpegCodec.h"

namespace karvelion {
namespace {

struct Size {
  int width;
  int height;
};

class EncoderRoundTrip : public ::testing::TestWithParam<Size> {};

// Sizes that are not multiples of the 16 x 16 MCU exercise the encoder's edge padding.
INSTANTIATE_TEST_SUITE_P(Sizes, EncoderRoundTrip,
                         ::testing::Values(Size{1, 1}, Size{37, 23}, Size{64, 48}, Size{1024, 600}),
                         [](const auto& info) {
                           // Names each instance by its size, for example 37x23.
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST_P(EncoderRoundTrip, ConformsAndDecodesCloseToInput) {
  const auto [width, height] = GetParam();
  const std::vector<std::uint8_t> rgb = support::GradientPicture(width, height);
  const std::vector<std::uint8_t> file = EncodeJfif(rgb, width, height);

  EXPECT_EQ(CheckJfif(file, width, height), std::vector<std::string>{});

  const jpeg::DecodedImage decoded = jpeg::DecompressRgb(file);
  ASSERT_EQ(decoded.width, width);
  ASSERT_EQ(decoded.height, height);
  EXPECT_EQ(decoded.warning_count, 0) << decoded.first_warning;
  ASSERT_EQ(decoded.rgb.size(), rgb.size());
  long total = 0;
  int worst = 0;
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const int error = std::abs(int{decoded.rgb[i]} - int{rgb[i]});
    total += error;
    worst = std::max(worst, error);
  }
  EXPECT_LT(static_cast<double>(total) / static_cast<double>(rgb.size()), 3.0);
  EXPECT_LE(worst, 16);
}

TEST(Encoder, RejectsBufferThatDoesNotMatchSize) {
  const std::vector<std::uint8_t> rgb = support::GradientPicture(8, 8);
  EXPECT_THROW(EncodeJfif(rgb, 8, 9), std::invalid_argument);
  // One byte short of the 8 * 8 * 3 = 192 bytes the size needs.
  EXPECT_THROW(EncodeJfif(std::span(rgb).first(rgb.size() - 1), 8, 8), std::invalid_argument);
  EXPECT_THROW(EncodeJfif({}, 0, 0), std::invalid_argument);
  // (-8) * (-8) * 3 is also 192, so only a sign check can reject this.
  EXPECT_THROW(EncodeJfif(rgb, -8, -8), std::invalid_argument);
}

}  // namespace
}  // namespace karvelion
