// Writes a disk image file of some items: the ISO image, wrapped as UDIF in
// the format asked, is written into a fresh temporary folder beside the output
// and renamed over it, so the output is the whole image or is left as it was.
#pragma once

#include "platform/core/Expected.h"
#include "platform/tools/archive/DiskImageFormat.h"
#include "platform/tools/archive/IsoImage.h"

namespace kx::archive {

Expected<bool> writeDiskImageFile(const QList<VolumeItem>& items, const QString& volumeName, DiskImageFormat format,
                                  const QString& output);

} // namespace kx::archive
