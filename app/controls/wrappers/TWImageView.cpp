#include "app/controls/wrappers/TWImageView.h"

TWImageView::TWImageView()
{
    kx::ui::Control::Open.seal();
    Closing.seal();
}

TWImageView::~TWImageView()
{
    // An image still held because the well never opened goes back.
    if (mNSImage)
        kx::ns::sendMessage(mNSImage, "release");
}

kx::ns::Handle TWImageView::NSImage() const
{
    if (handle())
        return kx::ns::handleFromValue(kx::ns::sendMessage(handle(), "image"));
    return mNSImage;
}

void TWImageView::NSImage(kx::ns::Handle image)
{
    if (handle()) {
        kx::ns::sendMessage(handle(), "setImage:", {kx::ns::handleValue(image)});
        return;
    }
    // Retained before the old one goes, so the same image twice stays alive.
    if (image)
        kx::ns::sendMessage(image, "retain");
    if (mNSImage)
        kx::ns::sendMessage(mNSImage, "release");
    mNSImage = image;
}

void TWImageView::NSImageFrame(AppKit::NSImageFrameStyle style)
{
    mNSImageFrame = style;
    if (handle())
        kx::ns::sendMessage(handle(), "setImageFrameStyle:", {qint64(style)});
}

void TWImageView::Event_Open()
{
    if (mNSImage) {
        kx::ns::sendMessage(handle(), "setImage:", {kx::ns::handleValue(mNSImage)});
        kx::ns::sendMessage(mNSImage, "release");
        mNSImage = 0;
    }
    kx::ns::sendMessage(handle(), "setImageFrameStyle:", {qint64(mNSImageFrame)});
    Open.raise(*this);
}

void TWImageView::Event_Close()
{
    // Nothing: the owner gets no Close from this class.
}
