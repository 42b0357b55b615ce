// An image well that shows a native image chosen in code. It holds one
// reference to the image last assigned (the native view holds its own while
// it shows it); on opening it drops the frame, scales the image up or down to
// fill the well and takes no drops, then raises its own Open, whose handler
// normally assigns the image.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/ui/controls/ImageWell.h"

class iconWell : public kx::ui::ImageWell {
public:
    iconWell();
    ~iconWell() override;

    // The image the native view shows (not a new reference).
    kx::ns::Object* NSImage() const;
    // Releases the image held, shows the new one and holds it; nil clears.
    void setNSImage(kx::ns::Object* image);

    // The well's own Open, raised once at the end of its opening.
    kx::ui::Event<void(iconWell&)> Open{this, "Open"};

    void Event_Open() override;
    void Event_Close() override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<iconWell>(); }

private:
    kx::ns::Object* mNSImage = nullptr;
};
