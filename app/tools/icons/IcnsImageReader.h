// The program's icns reader for the framework's images: every image element
// of the file, decoded, with its size in points. Registered once at start (and
// by tests) so that images loaded from icon files and the workspace's icons of
// applications read icns through the icon editor's own reader.
#pragma once

#include "platform/ui/art/IcnsReader.h"

namespace IcnsImageReader {

kx::ui::IconFilePicture read(const QString& path);
// Makes read() the framework's icns reader.
void registerReader();

} // namespace IcnsImageReader
