/*
 * Sets the application icon on construction and null on destruction; an object that is no NSImage
 * also becomes null.
 */
#include "app/tools/template-icons/temporaryDockIcon.h"

#include "platform/ui/appkit/ApplicationIcon.h"
#include "platform/ui/appkit/NSImage.h"

temporaryDockIcon::temporaryDockIcon(const kx::ns::Object* image)
{
    kx::ui::appkit::setApplicationIconImage(dynamic_cast<const kx::ui::appkit::NSImage*>(image));
}

temporaryDockIcon::~temporaryDockIcon()
{
    kx::ui::appkit::setApplicationIconImage(nullptr);
}
