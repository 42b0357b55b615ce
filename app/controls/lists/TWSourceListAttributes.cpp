/*
 * Holds one retain on a row's icon while the record keeps it, ties selectability to the header
 * flag, and guards the embedded control's raw pointer with a weak one.
 */
#include "app/controls/lists/TWSourceListAttributes.h"

#include "platform/foundation/Object.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/art/Picture.h"

TWSourceListAttributes::~TWSourceListAttributes()
{
    setNSImage(nullptr);
}

void TWSourceListAttributes::setNSImage(kx::ns::Object* image)
{
    // Retaining first keeps the image alive when the same one is set again.
    if (image)
        image->retain();
    if (mNSImage)
        kx::ns::autorelease(mNSImage);
    mNSImage = image;
}

void TWSourceListAttributes::setIsHeader(bool header)
{
    misHeader = header;
    unselectable = header;
}

kx::ui::Control* TWSourceListAttributes::control() const
{
    return mcontrol.expired() ? nullptr : mcontrolRaw;
}

void TWSourceListAttributes::setControl(kx::ui::Control* control)
{
    mcontrol = control ? control->guard() : std::weak_ptr<kx::ui::Control>();
    mcontrolRaw = control;
}
