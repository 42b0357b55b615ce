// One row of a stack view, and the base of every row class: its identifier in
// the view's collapse record, the height rules the view's layout pass
// applies, its collapsed, selected and highlighted state, and two native
// boxes inside its own view (a background below its content and a selection
// box above it) that AppKit draws, so no paint handler draws them.
//
// A subclass does not get the framework's Paint directly: the row refreshes
// stale theme colours and raises updateColors instead. Open is raised after
// the background box is built, Close after the colours are released.
#pragma once

#include "platform/core/Variant.h"
#include "platform/foundation/Ref.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ContainerControl.h"

#include <QString>

#include <cstdint>

class TWStackView;

class TWStackViewItem : public kx::ui::ContainerControl {
public:
    TWStackViewItem();
    ~TWStackViewItem() override;

    // Key in the view's collapse record; empty: the state is not remembered.
    QString identifier;
    // Free for owners; neither the row nor the view reads them.
    std::int64_t rowBackground = 0;
    kx::Variant tag;
    // While true, a change of collapsed raises its event but is not recorded.
    bool updating = false;
    // The full height, remembered by the first setHeight; height 0 returns to it.
    std::int64_t expandedHeight = 0;
    // The height the next layout pass gives the row; 0 or less: none pending.
    std::int64_t targetHeight = 0;
    // Bit 1 is set by the layout pass while it assigns the row's height.
    std::int64_t mOptions = 0;
    // The boxes; 0 until first needed.
    kx::ns::Handle NSBackgroundHandle = 0;
    kx::ns::Handle NSHighlightHandle = 0;

    // The row's stack view (the container it is embedded in), or none.
    TWStackView* stackView() const;

    // Asks for a new height: through the view's next layout pass while the
    // view is live, at once otherwise (see the .cpp).
    using kx::ui::Control::setHeight;
    virtual void setHeight(double height, bool animate);

    // The initial state, before the row is added: no event, nothing stored.
    virtual void setDefaultCollapsed(bool collapsed) { m_collapsed = collapsed; }

    std::int64_t rowIndex() const { return m_rowIndex; }
    void setRowIndex(std::int64_t index);
    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool drawDropRing() const { return m_drawDropRing; }
    void setDrawDropRing(bool draw);
    // Applied by the next layout pass.
    bool isFloatingHeader() const { return m_isFloatingHeader; }
    void setIsFloatingHeader(bool floating) { m_isFloatingHeader = floating; }

    // The user colour (a framework colour, through Tarnkit.NSColor).
    void setBackgroundColor(kx::Color color) override;
    // The user colour as a native colour (nil: none); retained.
    virtual void background_setNSColor(kx::ns::Object* color);
    // The system colour the view gives (the alternating row colour); retained.
    kx::ns::Object* backgroundColorSystem() const { return m_backgroundColorSystem.get(); }
    void setBackgroundColorSystem(kx::ns::Object* color);
    kx::ns::Object* backgroundColorUser() const { return m_backgroundColorUser.get(); }
    // True shows the user colour, false the system colour.
    bool hasBackgroundColor() const override { return m_hasBackgroundColor; }
    void setHasBackgroundColor(bool has) override;

    // Called by the stack view right after it embedded the row.
    virtual void raiseEmbedded() { Event_embedded(); }

    kx::ui::Event<void(TWStackViewItem&)> indexChanged{this, "indexChanged"};
    kx::ui::Event<void(TWStackViewItem&, bool collapsed)> collapsedChanged{this, "collapsedChanged"};
    kx::ui::Event<void(TWStackViewItem&)> updateColors{this, "updateColors"};
    kx::ui::Event<void(TWStackViewItem&)> embedded{this, "embedded"};
    kx::ui::Event<void(TWStackViewItem&)> selectionChanged{this, "selectionChanged"};

    virtual void Event_indexChanged() { indexChanged.raise(*this); }
    virtual void Event_collapsedChanged(bool collapsed) { collapsedChanged.raise(*this, collapsed); }
    virtual void Event_updateColors() { updateColors.raise(*this); }
    virtual void Event_embedded() { embedded.raise(*this); }
    virtual void Event_selectionChanged() { selectionChanged.raise(*this); }

    // The row's own handling of the framework's events.
    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

private:
    void mUpdateBackground();
    void mUpdateSelection();

    std::int64_t m_rowIndex = 0;
    bool m_highlighted = false;
    bool m_selected = false;
    bool m_collapsed = false;
    bool m_drawDropRing = false;
    bool m_isFloatingHeader = false;
    bool m_hasBackgroundColor = false;
    kx::ns::Ref<kx::ns::Object> m_backgroundColorUser;
    kx::ns::Ref<kx::ns::Object> m_backgroundColorSystem;
};
