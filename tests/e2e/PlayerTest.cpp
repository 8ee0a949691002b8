// The real program on a real X server, steered with typed keys as a person would. Timing on a
// loaded machine varies, so the tests judge by which pictures appear and in what order.
#include <gtest/gtest.h>

#include <QFile>
#include <thread>

#include "PictureDecoder.h"
#include "WindowDesign.h"
#include "XSession.h"

namespace karvelion::e2e {
namespace {

constexpr int kTitle = 20;

// The 21 built-in pictures, decoded as the program decodes them: slot i is Image<i + 1>.
const std::vector<QImage>& References() {
  static const std::vector<QImage> pictures = [] {
    std::vector<QImage> decoded;
    for (int holder = 1; holder <= 21; ++holder) {
      QFile file(QStringLiteral(KARVELION_FRAMES_DIR "/Image%1.jpg").arg(holder));
      if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + file.fileName().toStdString());
      }
      const QByteArray data = file.readAll();
      decoded.push_back(
          platform::DecodeJpeg({reinterpret_cast<const unsigned char*>(data.constData()),
                                static_cast<std::size_t>(data.size())},
                               file.fileName()));
    }
    return decoded;
  }();
  return pictures;
}

// The slot whose picture the window shows, its top-left pixel on client pixel (2, 2) and its
// rows and columns unscaled; -1 when the window shows none of them. Every visible pixel counts:
// two frames of the cycle may differ only in a small part.
int SlotShown(const QImage& window) {
  const std::vector<QImage>& references = References();
  for (int slot = 0; slot < static_cast<int>(references.size()); ++slot) {
    const QImage& picture = references[static_cast<std::size_t>(slot)];
    bool same = true;
    for (int row = 0; row < 600 && same; ++row) {
      const auto* expected = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
      const auto* seen = reinterpret_cast<const QRgb*>(window.constScanLine(row + 2)) + 2;
      for (int column = 0; column < 1014 && same; ++column) {
        same = ((expected[column] ^ seen[column]) & 0xffffff) == 0;
      }
    }
    if (same) {
      return slot;
    }
  }
  return -1;
}

class PlayerTest : public ::testing::Test {
 protected:
  void Start() {
    program = x.Launch(KARVELION_BINARY, ::testing::TempDir() + "karvelion-e2e.log");
    window = x.FindWindow(platform::kCaption, 20s);
    ASSERT_NE(window, 0u) << "no window with the caption appeared";
  }

  int Shown() { return SlotShown(x.Capture(window)); }

  // Slots seen, one entry per change, until `count` changes or `timeout`.
  std::vector<int> Watch(std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<int> seen;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (seen.size() < count && std::chrono::steady_clock::now() < deadline) {
      const int slot = Shown();
      if (slot >= 0 && (seen.empty() || seen.back() != slot)) {
        seen.push_back(slot);
      }
    }
    return seen;
  }

  void Key(const std::string& name) { ASSERT_TRUE(x.XDoTool({"key", name})); }

  XServer x;
  std::unique_ptr<Process> program;
  Window window = 0;
};

TEST_F(PlayerTest, TitleCardThenTheCycleForwardThenSlashStopsAndEscEnds) {
  Start();
  EXPECT_EQ(x.WindowName(window), platform::kCaption);
  const QRect placed = x.Geometry(window);
  EXPECT_EQ(placed.size(), QSize(1018, 602));
  EXPECT_EQ(placed.topLeft(), QPoint((1280 - 1018) / 2, (1024 - 602) / 2));  // centred

  // The title card is the first picture, through the loading and the opening pause.
  const std::vector<int> start = Watch(1, 10s);
  ASSERT_EQ(start, std::vector<int>{kTitle});

  // Then the frames, always moving forward.
  const std::vector<int> frames = Watch(8, 20s);
  ASSERT_GE(frames.size(), 8u);
  EXPECT_EQ(frames.front(), kTitle);
  for (std::size_t i = 2; i < frames.size(); ++i) {
    const int step = (frames[i] - frames[i - 1] + 20) % 20;
    EXPECT_TRUE(step >= 1 && step <= 6) << frames[i - 1] << " -> " << frames[i];
  }

  // "/" during the run stops it in place.
  Key("slash");
  std::this_thread::sleep_for(500ms);
  const int stopped = Shown();
  EXPECT_GE(stopped, 0);
  EXPECT_LT(stopped, kTitle);
  for (int look = 0; look < 5; ++look) {
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Shown(), stopped);
  }

  Key("Escape");
  EXPECT_EQ(program->WaitForExit(10s), std::optional<int>(0));
}

TEST(NoDisplayTest, WithoutADisplayTheProgramSaysSoAndEndsWithStatusOne) {
  const std::string log = ::testing::TempDir() + "karvelion-nodisplay.log";
  for (const std::string& display : {std::string("DISPLAY=:9999"), std::string("DISPLAY=")}) {
    Process program({KARVELION_BINARY}, {display, "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, log);
    EXPECT_EQ(program.WaitForExit(20s), std::optional<int>(1)) << display;
    QFile file(QString::fromStdString(log));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("karvelion: ")) << text.toStdString();
    EXPECT_EQ(text.count('\n'), 1) << text.toStdString();
  }
}

}  // namespace
}  // namespace karvelion::e2e
