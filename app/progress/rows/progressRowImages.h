// Images the progress rows make: a native image as the icon of a button or a
// menu entry, and the icon of a job record's file. The records themselves
// draw nothing; they carry the file the icon is made from.
#pragma once

#include <QIcon>
#include <QImage>

class kxdProgressItem;

namespace kx::ns {
class Object;
}

namespace progressRowImages {

// The native image drawn at single and double density; an empty icon for no
// image or anything that is not a native image.
QIcon iconOf(kx::ns::Object* image);

// The icon of the record's file when it exists on disk; otherwise the icon
// of the file type named by the extension of the record's identifier.
QImage fileIcon(const kxdProgressItem& record);

} // namespace progressRowImages
