// Telling which built-in picture the program's window shows.
#pragma once

#include <QImage>
#include <vector>

namespace karvelion::e2e {

// The picture in the JPEG file `path`, decoded as the program decodes it; throws when the file
// cannot be read.
QImage ReadPicture(const QString& path);

// Slots of the pictures: 0 to 19 the cycle, 20 the title card.
inline constexpr int kCycle = 20;
inline constexpr int kTitle = 20;

// The 21 built-in pictures, decoded as the program decodes them: slot i is Image<i + 1>.
class Pictures {
 public:
  // Reads and decodes the pictures in `folder`; throws when one cannot be read.
  explicit Pictures(const QString& folder);

  // The slot whose picture `window` (a screenshot of the whole client area) shows, its top-left
  // pixel on client pixel (2, 2) and its rows and columns unscaled; -1 when it shows none of
  // them, a blank or half-drawn window for one. Every visible pixel counts: two frames of the
  // cycle may differ only in a small part. `likely` is only where the search starts.
  int SlotShown(const QImage& window, int likely = 0) const;

 private:
  bool Shows(const QImage& window, int slot) const;

  std::vector<QImage> pictures_;
};

// How far the cycle went forward from slot `from` to slot `to`: 0 to 19.
inline int Forward(int from, int to) { return ((to - from) % kCycle + kCycle) % kCycle; }

}  // namespace karvelion::e2e
