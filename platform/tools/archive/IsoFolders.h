// The folders of an ISO 9660 image, checked before the image is handed to
// libarchive. libarchive reads each folder whole into one buffer of the size
// the folder's directory record states, so a record stating gigabytes makes
// it ask for gigabytes, whatever the image holds. Every folder of every
// volume descriptor (the primary one and Joliet's) must lie inside the image
// and be no larger than a folder of this many entries could need.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kx::archive {

// About 300,000 entries of ordinary names: far more than one folder of a
// volume holds, far less memory than a made-up size could ask for.
inline constexpr std::uint64_t kLargestIsoFolder = std::uint64_t(32) << 20;

// Reads `length` bytes at `offset` of the image into `into`; false when the
// image has not that many there.
using IsoImageReader = std::function<bool(std::uint64_t offset, char* into, std::size_t length)>;

// The reason, naming the folder, when a folder lies outside the image or is
// larger than kLargestIsoFolder, when two folders share their bytes, or when
// an entry's Rock Ridge continuations lead in a loop or past what the image
// holds. The walk reads each byte of the image once at most, whatever its
// volume descriptors state. An image without volume descriptors passes:
// libarchive refuses it itself.
Expected<void> checkIsoFolders(const IsoImageReader& read, std::uint64_t imageSize);
Expected<void> checkIsoFolders(QByteArrayView image);

} // namespace kx::archive
