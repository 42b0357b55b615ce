// The heading of a group of rows in the identity selector's certificate
// list: a bold title with a small icon at its left, on the header material,
// with a one-point grid line along its top and bottom edges. It keeps its
// design height of 28; the list sets its width.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"

class NSVisualEffectView;
class iconWell;

namespace kx::ui {
class Canvas;
class Label;
} // namespace kx::ui

class ncdHeaderRow : public TWStackViewItem {
public:
    // `image` may be nil: the well stays empty.
    ncdHeaderRow(const QString& title, kx::ns::Object* image);
    ~ncdHeaderRow() override;

    virtual NSVisualEffectView* NSVisualEffectView1() const { return mEffect; }
    virtual kx::ui::Canvas* overdraw() const { return mOverdraw; }
    virtual kx::ui::Label* Label1() const { return mLabel; }
    virtual iconWell* iconDisplay() const { return mIconDisplay; }

    kx::ns::Object* icon() const { return micon.get(); }
    // Holds the image (one reference) and shows it; nil clears the well.
    void setIcon(kx::ns::Object* image);

    virtual void overdraw_Paint(kx::ui::PaintContext& g);
    virtual void iconDisplay_Open();
    void Event_updateColors() override;
    void Event_Close() override;

private:
    kx::ns::Ref<kx::ns::Object> micon;
    NSVisualEffectView* mEffect = nullptr;
    kx::ui::Canvas* mOverdraw = nullptr;
    kx::ui::Label* mLabel = nullptr;
    iconWell* mIconDisplay = nullptr;
};
