// Telling which built-in picture the program's window shows.
#pragma once

#include <QImage>
#include <vector>

#include "Measures.h"

namespace karvelion::e2e {

// The picture in the JPEG file `path`, decoded as the program decodes it; throws when the file
// cannot be read.
QImage ReadPicture(const QString& path);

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

}  // namespace karvelion::e2e
