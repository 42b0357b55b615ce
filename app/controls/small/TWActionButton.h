// A pull-down menu button whose face is the system's action (gear) image.
// Its owner fills the menu whenever asked (buildMenu): rows with a caption,
// an optional tag and an optional image, separators and section headers.
// Picking a row raises action with that row's caption and tag. Row 0 is the
// face, never a choice: owners make it an empty caption.
#pragma once

#include "platform/core/Variant.h"
#include "platform/foundation/Object.h"
#include "platform/ui/menus/PopupMenu.h"

enum class TWActionButtonStyle : int { standard = 0, textured = 1, borderless = 2 };

class TWActionButton : public kx::ui::PopupMenu {
public:
    TWActionButton();

    TWActionButtonStyle mbuttonStyle = TWActionButtonStyle::standard;
    TWActionButtonStyle buttonStyle() const { return mbuttonStyle; }
    // Stored as given (a value outside the enumeration too) and applied to
    // the button at once; unknown values look like standard.
    void buttonStyle(TWActionButtonStyle style);

    // Raises buildMenu, then puts the gear back on the face.
    virtual void rebuildMenu();
    // A nil tag leaves the row without one; an image is scaled and padded to
    // the menu-item icon size.
    virtual void AddRow(const QString& caption, const kx::Variant& tag, kx::ns::Object* image);
    virtual void addSeperator();
    // A disabled row in the header look; its image keeps its own size.
    virtual void addHeader(const QString& caption, kx::ns::Object* image);
    void makeFirstItem();

    using kx::ui::PopupMenu::AddRow;

    kx::ui::Event<void(TWActionButton&)> Open{this, "Open"};
    kx::ui::Event<void(TWActionButton&)> buildMenu{this, "buildMenu"};
    kx::ui::Event<void(TWActionButton&, const QString& caption, const kx::Variant& tag)> action{this, "action"};

    void Event_Open() override;
    void Event_Change() override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWActionButton>(); }
};
