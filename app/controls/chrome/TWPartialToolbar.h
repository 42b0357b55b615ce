// One translucent band for a window's title bar and toolbar that begins at a
// chosen horizontal position: left of it the window's content runs up under
// the transparent title bar, right of it the band shows the title-bar
// material behind the toolbar's items. configureWithToolbar makes the title
// bar transparent and the content full-size, fills the canvas with a native
// effect view (and a hidden opaque box for a fixed colour), and puts an
// invisible first item into the toolbar whose width pushes the real items
// right of the canvas's left edge.
//
// The separator is the band's bottom edge: the box and the effect view cover
// all but the bottom point, which Paint fills when the style asks for it.
// Dragging the band moves the window; a contextual click does not.
#pragma once

#include "shared/bridge/FoundationStructures.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/kernel/Event.h"

#include <QString>

#include <cstdint>

namespace kx::ui {
class Toolbar;
}

enum class TWPartialToolbarTitlebarStyle { titlebar = 0, headerView = 1 };
enum class TWPartialToolbarSeperatorStyle { always = 0, never = 1, onHover = 2 };

class TWPartialToolbar : public kx::ui::Canvas {
public:
    TWPartialToolbar();

    virtual void configureWithToolbar(kx::ui::Toolbar& tb);
    // Moves the band's left edge and sizes the spacer item to match.
    using kx::ui::Canvas::left;
    virtual void left(int x);
    virtual void show();
    virtual void hide();
    virtual void saveOptions();
    // Applies stored display ("toolbarDisplayMode", 0–3) and size
    // ("toolbarSizeMode", 0–2) modes; other values are ignored.
    virtual void restoreOptions();

    bool autoHide() const { return mautoHide; }
    void autoHide(bool value) { mautoHide = value; }
    bool showSeperator() const { return mseperator; }
    void showSeperator(bool value);
    TWPartialToolbarSeperatorStyle seperatorStyle() const { return mseperatorStyle; }
    void seperatorStyle(TWPartialToolbarSeperatorStyle value);
    TWPartialToolbarTitlebarStyle backgroundStyle() const { return mBackgroundStyle; }
    void backgroundStyle(TWPartialToolbarTitlebarStyle value);

    // The opaque box's colour (nil without a box); a colour shows the box in
    // place of the material, nil shows the material again.
    virtual std::int64_t toolbarBackgroundNSColor() const;
    virtual void toolbarBackgroundNSColor(std::int64_t colour);

    QString identifier;
    bool disable = false;
    bool ready = false;
    int layoutInset = 0;

    // The native views, for the window and for tests.
    std::int64_t effectView() const { return NSVEV; }
    std::int64_t boxView() const { return mToolbarBackgroundView; }
    std::int64_t spacerItem() const { return toolbarItem; }
    // Whether Paint draws the separator now.
    bool drawsSeperator() const;
    Foundation::NSSize toolItemSize() const;

    kx::ui::Event<void(TWPartialToolbar&)> Open{this, "Open"};

    void Event_Open() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;
    bool Event_MouseDown(int x, int y) override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWPartialToolbar>(); }

private:
    kx::ns::Handle nativeWindow() const;
    kx::ns::Handle nativeToolbar() const;
    void applySpacerSize();

    std::int64_t NSVEV = 0;
    std::int64_t mToolbarBackgroundView = 0;
    std::int64_t toolbarItem = 0;
    bool mseperator = false;
    bool mautoHide = false;
    TWPartialToolbarTitlebarStyle mBackgroundStyle = TWPartialToolbarTitlebarStyle::titlebar;
    TWPartialToolbarSeperatorStyle mseperatorStyle = TWPartialToolbarSeperatorStyle::always;
    mutable kx::ns::Ref<kx::ns::Object> mReadColour;
};
