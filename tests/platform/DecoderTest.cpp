// Decoding of the built-in pictures, and how a picture that cannot be decoded is reported.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BuiltInPictures.h"
#include "PictureDecoder.h"
#include "PictureMemory.h"

namespace karvelion::platform {
namespace {

QByteArray ReadFrame(int holder) {
  QFile file(QStringLiteral(KARVELION_FRAMES_DIR "/Image%1.jpg").arg(holder));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  return file.readAll();
}

QImage Decode(const QByteArray& data, const QString& name = "fixture") {
  return DecodeJpeg({reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<std::size_t>(data.size())},
                    name);
}

// The picture in `data` as stb_image decodes it, tightly packed 8-bit RGB rows; empty when it
// cannot. That decoder shares no code with libjpeg: its own Huffman decoding, inverse DCT, chroma
// upsampling and colour conversion.
std::vector<unsigned char> IndependentDecode(const QByteArray& data, QSize& size) {
  int width = 0;
  int height = 0;
  int components = 0;
  const std::unique_ptr<unsigned char, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(reinterpret_cast<const unsigned char*>(data.constData()),
                            static_cast<int>(data.size()), &width, &height, &components, 3),
      &stbi_image_free);
  if (!pixels) {
    return {};
  }
  size = QSize(width, height);
  return {pixels.get(), pixels.get() + static_cast<std::ptrdiff_t>(width) * height * 3};
}

// Every built-in picture, every pixel, as the program decodes it against the independent decoder.
// Two correct decoders of the same file round their arithmetic differently: on these pictures a
// channel differs by 3 levels on a few dozen pixels a picture at most, and by more than 1 on under
// 5 % of the pixels. Swapped red and blue, rows shifted by one, the fast inverse DCT or blocky
// chroma each differ by more, or on far more pixels.
TEST(DecoderTest, EveryBuiltInPictureDecodesAsAnIndependentDecoderDecodesIt) {
  constexpr int kLargest = 3;
  // Measured: 4.7 % on the title card, under 3 % on the frames of the cycle.
  constexpr double kBeyondOneShare = 0.05;
  for (int holder = 1; holder <= kBuiltInPictures; ++holder) {
    SCOPED_TRACE("Image" + std::to_string(holder));
    const QByteArray data = ReadFrame(holder);
    const QImage ours = Decode(data);
    QSize size;
    const std::vector<unsigned char> theirs = IndependentDecode(data, size);
    ASSERT_FALSE(theirs.empty()) << stbi_failure_reason();
    ASSERT_EQ(ours.size(), size);
    int largest = 0;
    long beyondOne = 0;
    const unsigned char* other = theirs.data();
    for (int y = 0; y < size.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
      for (int x = 0; x < size.width(); ++x, other += 3) {
        const int difference =
            std::max({std::abs(qRed(row[x]) - other[0]), std::abs(qGreen(row[x]) - other[1]),
                      std::abs(qBlue(row[x]) - other[2])});
        largest = std::max(largest, difference);
        beyondOne += difference > 1 ? 1 : 0;
      }
    }
    EXPECT_LE(largest, kLargest) << "levels in one channel of one pixel";
    EXPECT_LE(beyondOne, kBeyondOneShare * size.width() * size.height())
        << "pixels differ by more than 1 level";
    if (::testing::Test::HasFailure()) {
      return;  // one picture shows the fault
    }
  }
}

// The built-in pictures lie in one block, picture after picture, each exactly once and as a plain
// decode of its file gives it, whether the block is on huge pages, asked for them on a system that
// may have none, or on ordinary pages. An image taken from them keeps the block alive.
TEST(DecoderTest, BuiltInPicturesLieInOneBlockAsAPlainDecodeGivesThem) {
  std::vector<QImage> plain;
  for (int holder = 1; holder <= kBuiltInPictures; ++holder) {
    plain.push_back(Decode(ReadFrame(holder)));
  }
  constexpr std::size_t kTwoMiB = std::size_t{2} << 20;
  constexpr qsizetype kPictureBytes = qsizetype{1024} * 600 * 4;
  const struct {
    const char* what;
    std::size_t hugePageSize;
  } cases[] = {
      {"the system's pages", PictureMemory::SystemHugePageSize()},
      {"huge pages of 2 MiB asked for", kTwoMiB},
      {"ordinary pages", 0},
  };
  for (const auto& blockOn : cases) {
    SCOPED_TRACE(blockOn.what);
    auto pictures = LoadBuiltInPictures(blockOn.hugePageSize);
    ASSERT_EQ(pictures.size(), plain.size());
    const uchar* block = pictures[0]->image().constBits();
    if (blockOn.hugePageSize > 0) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % blockOn.hugePageSize, 0u);
    }
    for (std::size_t slot = 0; slot < pictures.size(); ++slot) {
      const QImage& image = pictures[slot]->image();
      EXPECT_EQ(image.constBits(), block + static_cast<qsizetype>(slot) * kPictureBytes)
          << "Image" << slot + 1;
      EXPECT_EQ(image.format(), QImage::Format_RGB32);
      EXPECT_EQ(image.bytesPerLine(), 1024 * 4);
      EXPECT_TRUE(image == plain[slot]) << "Image" << slot + 1;
    }
    const QImage titleCard = pictures[20]->image();
    pictures.clear();
    EXPECT_TRUE(titleCard == plain[20]);
  }
}

TEST(DecoderTest, BytesAfterTheEndOfImageMarkerChangeNothing) {
  const QByteArray data = ReadFrame(21);
  const QImage plain = Decode(data);
  const QImage trailing = Decode(data + QByteArray(259, '\x5a'));
  EXPECT_EQ(plain, trailing);
}

TEST(DecoderTest, APictureThatCannotBeDecodedIsReportedByName) {
  const QByteArray data = ReadFrame(3);
  const std::vector<QByteArray> broken = {
      {},                                  // empty
      QByteArray("not a picture at all"),  // no JPEG markers
      data.left(data.size() / 2),          // cut short in its data
      data.left(300),                      // cut short in its headers
  };
  for (const QByteArray& fixture : broken) {
    try {
      Decode(fixture, "Image3");
      ADD_FAILURE() << "decoded " << fixture.size() << " bytes of a broken picture";
    } catch (const DecodeError& error) {
      EXPECT_NE(std::string(error.what()).find("Image3"), std::string::npos) << error.what();
    }
  }

  // A good picture with no room to decode into, or with an image of another size or layout, which
  // the rows would overrun, is reported the same way.
  const std::vector<DecodeTarget> noRoom = {
      [](QSize) { return QImage(); },
      [](QSize) { return QImage(1024, 599, QImage::Format_RGB32); },
      [](QSize) { return QImage(1024, 600, QImage::Format_RGB16); },
  };
  for (const DecodeTarget& target : noRoom) {
    try {
      DecodeJpeg({reinterpret_cast<const unsigned char*>(data.constData()),
                  static_cast<std::size_t>(data.size())},
                 "Image3", target);
      ADD_FAILURE() << "decoded into an image that does not fit";
    } catch (const DecodeError& error) {
      EXPECT_NE(std::string(error.what()).find("Image3"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace karvelion::platform
