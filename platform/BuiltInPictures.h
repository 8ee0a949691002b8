// The 21 pictures built into the program: Image1 to Image20, the frames of one cycle, and
// Image21, the title card.
#pragma once

#include <memory>
#include <vector>

#include "QtPicture.h"

namespace karvelion::platform {

inline constexpr int kBuiltInPictures = 21;

// Decodes every built-in picture once. Element i holds the picture of Image<i + 1>. Throws
// DecodeError naming the picture that is missing or cannot be decoded.
std::vector<std::shared_ptr<const QtPicture>> LoadBuiltInPictures();

}  // namespace karvelion::platform
