// Decoding of the built-in pictures, and how a picture that cannot be decoded is reported.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <sys/resource.h>

#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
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
// The built-in pictures lie in one block that starts on a huge page, picture after picture, each
// exactly once and as a plain decode of its file gives it. An image taken from them keeps the block
// alive.
TEST(DecoderTest, BuiltInPicturesLieInOneBlockAsAPlainDecodeGivesThem) {
  std::vector<QImage> plain;
  for (int holder = 1; holder <= kBuiltInPictures; ++holder) {
    plain.push_back(Decode(ReadFrame(holder)));
  }
  constexpr qsizetype kPictureBytes = qsizetype{1024} * 600 * 4;
  auto pictures = LoadBuiltInPictures();
  ASSERT_EQ(pictures.size(), plain.size());
  const uchar* block = pictures[0]->image().constBits();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::size_t{2} << 20), 0u);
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

// The lines of /proc/self/smaps that describe the mapping that starts at `start`, up to the next
// mapping; empty when no mapping starts there.
std::vector<std::string> Mapping(const void* start) {
  std::ifstream smaps("/proc/self/smaps");
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    const bool header = line.find(' ') > line.find('-') && line.find(':') > line.find(' ');
    if (header) {
      if (inside) {
        break;
      }
      inside = std::stoull(line, nullptr, 16) == reinterpret_cast<std::uintptr_t>(start);
    }
    if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The block is a mapping of its own, of whole 2 MiB huge pages from its start, advised to use
// them ("hg" among its flags): where transparent huge pages are on, page faults fill it 2 MiB at
// a time.
TEST(DecoderTest, PictureMemoryIsWholeHugePagesAdvisedToUseThem) {
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) {
    GTEST_SKIP() << "this kernel has no transparent huge pages: no advice to see";
  }
  constexpr std::size_t kTwoMiB = std::size_t{2} << 20;
  for (const std::size_t bytes : {std::size_t{1}, kTwoMiB, kTwoMiB + 1, std::size_t{51609600}}) {
    SCOPED_TRACE(bytes);
    const PictureMemory memory(bytes);
    const std::span<std::byte> block = memory.bytes();
    EXPECT_EQ(block.size(), bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % kTwoMiB, 0u);
    const std::vector<std::string> mapping = Mapping(block.data());
    ASSERT_FALSE(mapping.empty()) << "no mapping starts at the block";
    std::istringstream range(mapping[0]);
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    range >> std::hex >> from >> dash >> to;
    EXPECT_EQ(to - from, (bytes + kTwoMiB - 1) / kTwoMiB * kTwoMiB);
    const auto flags = std::find_if(mapping.begin(), mapping.end(), [](const std::string& line) {
      return line.starts_with("VmFlags:");
    });
    ASSERT_NE(flags, mapping.end());
    EXPECT_NE(flags->find(" hg"), std::string::npos) << *flags;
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

// A decode that finds no memory, even for the decoder's own state, fails with an exception the
// caller reports, never a crash. Run in a child process that may take no more memory: its
// address space is closed and what is free in its heap is taken first.
TEST(DecoderTest, ADecodeWithNoMemoryLeftThrows) {
#if KARVELION_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator ends the process where memory runs out";
#else
  const QByteArray data = ReadFrame(3);
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(data.data()),
                                             static_cast<std::size_t>(data.size()));
  const QString name = QStringLiteral("Image3");
  const auto decodeWithNoMemory = [&] {
    rlimit space{};
    getrlimit(RLIMIT_AS, &space);
    space.rlim_cur = 0;
    setrlimit(RLIMIT_AS, &space);
    // A failed allocation tries the next of the heap's arenas: each size is taken until it fails
    // again and again. Below 1 KiB freed blocks are kept by their exact size.
    const auto takeAll = [](std::size_t size) {
      for (int misses = 0; misses < 64;) {
        void* volatile taken = std::malloc(size);  // volatile: kept, not optimised away
        misses = taken != nullptr ? 0 : misses + 1;
      }
    };
    for (std::size_t size = std::size_t{1} << 16; size > 1024; size /= 2) {
      takeAll(size);
    }
    for (std::size_t size = 1024; size > 0; size -= 8) {
      takeAll(size);
    }
    try {
      DecodeJpeg(bytes, name);
    } catch (const DecodeError&) {
      std::_Exit(0);
    } catch (const std::bad_alloc&) {
      std::_Exit(0);  // no memory left either for the words of the error
    }
    std::_Exit(2);
  };
  EXPECT_EXIT(decodeWithNoMemory(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace karvelion::platform
