// Decoding of the built-in pictures, and how a picture that cannot be decoded is reported.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <vector>

#include "BuiltInPictures.h"
#include "PictureDecoder.h"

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

TEST(DecoderTest, EveryBuiltInPictureDecodesOnceTo1024By600) {
  const auto pictures = LoadBuiltInPictures();
  ASSERT_EQ(pictures.size(), 21u);
  for (const auto& picture : pictures) {
    EXPECT_EQ(picture->image().size(), QSize(1024, 600));
    EXPECT_EQ(picture->image().format(), QImage::Format_RGB32);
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
}

}  // namespace
}  // namespace karvelion::platform
