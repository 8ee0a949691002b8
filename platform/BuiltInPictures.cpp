#include "BuiltInPictures.h"

#include <sched.h>

#include <QResource>
#include <QString>
#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "PictureDecoder.h"
#include "PictureMemory.h"

namespace karvelion::platform {

namespace {

constexpr qsizetype kRowBytes = qsizetype{kBuiltInWidth} * 4;  // QImage::Format_RGB32
constexpr std::size_t kPictureBytes = std::size_t{kRowBytes} * kBuiltInHeight;

using SharedMemory = std::shared_ptr<PictureMemory>;

// Called by Qt when the last image sharing a picture's pixels goes: drops that image's reference
// to the block.
void ReleaseBlock(void* reference) { delete static_cast<SharedMemory*>(reference); }

// The image of the picture in slot `slot` of `memory`, over its part of the block, or a null
// image when the picture is not of the built-in size.
QImage ImageInBlock(const SharedMemory& memory, std::size_t slot, QSize size) {
  if (size != QSize(kBuiltInWidth, kBuiltInHeight)) {
    return {};
  }
  auto* bits = reinterpret_cast<uchar*>(memory->bytes().data() + slot * kPictureBytes);
  auto reference = std::make_unique<SharedMemory>(memory);
  QImage image(bits, kBuiltInWidth, kBuiltInHeight, kRowBytes, QImage::Format_RGB32, ReleaseBlock,
               reference.get());
  if (!image.isNull()) {
    reference.release();  // the image's now, dropped by ReleaseBlock
  }
  return image;
}

// The block the pictures are decoded into, straight, all of them; it stays for as long as any of
// them. Fresh memory costs a page fault on first touch; on huge pages that is a few dozen faults
// for the whole block instead of one for every 4 KiB of it.
SharedMemory NewBlock() {
  try {
    return std::make_shared<PictureMemory>(kBuiltInPictures * kPictureBytes);
  } catch (const std::bad_alloc&) {
    throw DecodeError("not enough memory for the built-in pictures");
  }
}

// Runs `start`, which starts a decoder thread, and returns what it returns; where the thread
// cannot start (no memory for its stack, too many threads) the error it throws says so.
template <typename Start>
auto StartDecoderThread(const Start& start) {
  try {
    return start();
  } catch (const std::system_error& error) {
    throw std::system_error(error.code(), "cannot start a picture decoder thread");
  }
}

// LoadBuiltInPictures into `memory`, a block from NewBlock.
std::vector<std::shared_ptr<const QtPicture>> LoadInto(const SharedMemory& memory) {
  // Each picture's JPEG data is found first, in order, on this thread. The resources are stored
  // without further compression in the program, so the data is read in place.
  std::vector<QString> names;
  std::vector<QByteArray> data;
  for (int holder = 1; holder <= kBuiltInPictures; ++holder) {
    const QString name = QStringLiteral("Image%1").arg(holder);
    const QResource resource(QStringLiteral(":/frames/%1.jpg").arg(name));
    if (!resource.isValid()) {
      throw DecodeError("the built-in picture " + name.toStdString() + " is missing");
    }
    names.push_back(name);
    data.push_back(resource.uncompressedData());
  }

  // Each picture decodes on its own, so they decode side by side, one worker for each processor
  // the process may run on, each taking the next picture not yet taken. The GUI thread builds the
  // application meanwhile; it spends much of that time waiting for the display server, so it
  // needs no processor of its own: on two processors two workers bring the title card sooner than
  // one. Slot i still ends up holding Image<i + 1>, and a failure is reported for the first
  // failing picture in that order, as a serial decode would.
  std::vector<QImage> images(kBuiltInPictures);
  std::vector<std::exception_ptr> failures(kBuiltInPictures);
  std::atomic<int> next = 0;
  auto work = [&] {
    for (int i = next++; i < kBuiltInPictures; i = next++) {
      const auto slot = static_cast<std::size_t>(i);
      try {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data[slot].constData());
        images[slot] = DecodeJpeg({bytes, static_cast<std::size_t>(data[slot].size())}, names[slot],
                                  [&](QSize size) { return ImageInBlock(memory, slot, size); });
      } catch (...) {
        failures[slot] = std::current_exception();
      }
    }
  };
  {
    const int workers = std::clamp(UsableProcessors(), 1, kBuiltInPictures);
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<std::size_t>(workers - 1));
    for (int helper = 1; helper < workers; ++helper) {
      StartDecoderThread([&] { helpers.emplace_back(work); });
    }
    work();
  }  // the helpers are joined here

  std::vector<std::shared_ptr<const QtPicture>> pictures;
  pictures.reserve(kBuiltInPictures);
  for (std::size_t slot = 0; slot < images.size(); ++slot) {
    if (failures[slot]) {
      std::rethrow_exception(failures[slot]);
    }
    pictures.push_back(std::make_shared<const QtPicture>(std::move(images[slot])));
  }
  return pictures;
}

}  // namespace

int UsableProcessors() {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  if (sched_getaffinity(0, sizeof processors, &processors) == 0) {
    return CPU_COUNT(&processors);
  }
  return static_cast<int>(std::thread::hardware_concurrency());
}

std::vector<std::shared_ptr<const QtPicture>> LoadBuiltInPictures() { return LoadInto(NewBlock()); }

std::future<std::vector<std::shared_ptr<const QtPicture>>> StartLoadingBuiltInPictures() {
  // The block is taken at once, before anything else of the start: where the memory is short, it
  // is the first to miss it, and the start ends before the display is connected.
  SharedMemory memory = NewBlock();
  return StartDecoderThread(
      [&] { return std::async(std::launch::async, LoadInto, std::move(memory)); });
}

}  // namespace karvelion::platform
