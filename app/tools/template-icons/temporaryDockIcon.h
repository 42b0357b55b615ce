// Shows an image as the program's icon for as long as the holder lives;
// destroying any holder gives the program its standard icon back.
#pragma once

#include "platform/foundation/Object.h"

class temporaryDockIcon {
public:
    // The image is borrowed; the holder keeps no reference to it.
    explicit temporaryDockIcon(const kx::ns::Object* image);
    ~temporaryDockIcon();
    temporaryDockIcon(const temporaryDockIcon&) = delete;
    temporaryDockIcon& operator=(const temporaryDockIcon&) = delete;
};
