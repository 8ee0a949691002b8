// The 21 pictures built into the program: Image1 to Image20, the frames of one cycle, and
// Image21, the title card.
#pragma once

#include <future>
#include <memory>
#include <vector>

#include "QtPicture.h"

namespace karvelion::platform {

inline constexpr int kBuiltInPictures = 21;

// The size of every built-in picture.
inline constexpr int kBuiltInWidth = 1024;
inline constexpr int kBuiltInHeight = 600;

// The processors this process may run on: fewer than the machine has when it is pinned to some.
// The built-in pictures decode on as many threads.
int UsableProcessors();

// Decodes every built-in picture once. Element i holds the picture of Image<i + 1>. The pixels of
// all of them lie in one PictureMemory block, picture after picture in that order; each picture's
// image keeps the block alive. Throws DecodeError naming the picture that is missing, cannot be
// decoded or is not of the size above, or saying that there is no memory for the pictures, and
// std::system_error when a decoder thread cannot start.
std::vector<std::shared_ptr<const QtPicture>> LoadBuiltInPictures();

// Starts LoadBuiltInPictures on a thread of its own and returns at once; the result gives what
// it returns or throws what it throws. Throws std::system_error when the thread cannot start.
std::future<std::vector<std::shared_ptr<const QtPicture>>> StartLoadingBuiltInPictures();

}  // namespace karvelion::platform
