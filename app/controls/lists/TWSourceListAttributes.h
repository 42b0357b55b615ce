// What a source-list row carries besides its text, kept in the row's tag slot
// of the list box: the caller's own tag, the icon as a native image (one
// retain held), a badge picture, an embedded control (weakly: the row never
// keeps a closed control alive), the icon tint and the header and
// unselectable flags. A header row is never selectable.
#pragma once

#include "platform/core/Color.h"
#include "platform/core/Variant.h"

#include <memory>

namespace kx::ns {
class Object;
}

namespace kx::ui {
class Control;
class Picture;
} // namespace kx::ui

class TWSourceListAttributes {
public:
    // How a template icon of the row is tinted: in the row's text colour, the
    // list's accent colour, or the row's own colour.
    enum iconColorValue { natural = 0, listColor = 1, customColor = 2 };

    TWSourceListAttributes() = default;
    TWSourceListAttributes(const TWSourceListAttributes&) = delete;
    TWSourceListAttributes& operator=(const TWSourceListAttributes&) = delete;
    virtual ~TWSourceListAttributes();

    kx::Variant tag;
    iconColorValue iconColor = natural;
    kx::Color iconCustomColor{};
    bool unselectable = false;
    std::shared_ptr<kx::ui::Picture> badge;

    // The icon; setting gives up the one held and retains the new one.
    kx::ns::Object* NSImage() const { return mNSImage; }
    void setNSImage(kx::ns::Object* image);

    // Setting also sets unselectable to the same value.
    bool isHeader() const { return misHeader; }
    void setIsHeader(bool header);

    // The embedded control while it lives, else nullptr.
    kx::ui::Control* control() const;
    void setControl(kx::ui::Control* control);

private:
    kx::ns::Object* mNSImage = nullptr;
    bool misHeader = false;
    std::weak_ptr<kx::ui::Control> mcontrol;
    kx::ui::Control* mcontrolRaw = nullptr;
};
