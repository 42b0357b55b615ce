// The picture of a file for the file well: a thumbnail of an image file, the
// workspace's icon of any other existing item, and for a missing item the
// icon of its name's extension with the caution badge over it.
#pragma once

#include "platform/core/FileItem.h"

#include <QImage>

namespace Tarnkit {

// `size` in points bounds a thumbnail's longer side (fraction dropped); an
// icon comes at its own size. Needs the AppKit start-up and the GUI's
// application object; a none item raises kx::NilObjectException.
QImage IconAsNSImage(const kx::FileItem& item, double size);

} // namespace Tarnkit
