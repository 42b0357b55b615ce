// The page list's icons in the two styles: full colour (the user's choice)
// or monochrome template images, which macOS 11 and later tint with the
// list's colour; and the image of the Process pull-down's face that the same
// refresh sets. Our own images are named images of the program's Resources.
#pragma once

#include <QString>

#include <vector>

namespace kx::ns {
class Object;
}

namespace pageListIcons {

struct rowIcon {
    int row;
    QString source; // how the image is found, for tests and the log
    kx::ns::Object* image;
};

// The rows' images in the order they are set.
std::vector<rowIcon> forStyle(bool fullColour, bool bigSur);
kx::ns::Object* pullDownFace(bool fullColour, bool bigSur);

} // namespace pageListIcons
