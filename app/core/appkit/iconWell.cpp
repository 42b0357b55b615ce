#include "app/core/appkit/iconWell.h"

#include "platform/foundation/Runtime.h"

iconWell::iconWell()
{
    // The well handles its base's Open and Close itself.
    kx::ui::Control::Open.seal();
    Closing.seal();
}

iconWell::~iconWell()
{
    // A well that never closed still gives its reference back.
    if (mNSImage)
        mNSImage->release();
}

kx::ns::Object* iconWell::NSImage() const
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(handle(), "image"));
}

void iconWell::setNSImage(kx::ns::Object* image)
{
    // Retained before the old one goes, so assigning the same image again
    // never lets it go in between.
    if (image)
        image->retain();
    if (mNSImage)
        mNSImage->release();
    kx::ns::sendMessage(handle(), "setImage:", {image ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image)) : QVariant()});
    mNSImage = image;
}

void iconWell::Event_Open()
{
    const kx::ns::Handle view = handle();
    kx::ns::sendMessage(view, "setImageFrameStyle:", {0});
    kx::ns::sendMessage(view, "setImageScaling:", {3});
    kx::ns::sendMessage(view, "unregisterDraggedTypes");
    if (mNSImage)
        kx::ns::sendMessage(view, "setImage:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(mNSImage))});
    Open.raise(*this);
}

void iconWell::Event_Close()
{
    if (mNSImage)
        mNSImage->release();
    mNSImage = nullptr;
}
