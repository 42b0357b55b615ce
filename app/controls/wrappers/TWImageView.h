// An image well that shows a native image. An image assigned before the
// well has its view is held (one reference) and handed over when it opens;
// from then on the view holds it. Its Close is its own and reaches no owner.
#pragma once

#include "app/controls/wrappers/TWControlBorder.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ImageWell.h"

class TWImageView : public kx::ui::ImageWell {
public:
    TWImageView();
    ~TWImageView() override;

    // The view's image once it exists, the held one before.
    kx::ns::Handle NSImage() const;
    void NSImage(kx::ns::Handle image);
    AppKit::NSImageFrameStyle NSImageFrame() const { return mNSImageFrame; }
    void NSImageFrame(AppKit::NSImageFrameStyle style);

    kx::ui::Event<void(TWImageView&)> Open{this, "Open"};
    void Event_Open() override;
    void Event_Close() override;

    bool IsEventImplemented(const QString& name) const { return isEventImplemented(name); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWImageView>(); }

private:
    kx::ns::Handle mNSImage = 0;
    AppKit::NSImageFrameStyle mNSImageFrame = 0;
};
