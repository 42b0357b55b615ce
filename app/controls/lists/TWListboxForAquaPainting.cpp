// Cell painting of the native-look list box: every cell clears itself so the
// row boxes behind show through, and colours its row's slot box (selection,
// alternating or plain); row controls are placed as their rows paint, and the
// paint of the first visible row notices scrolling. Column 0's picture and
// text, the disclosure chevron, the row under the pointer, row expansion and
// an editor's focus loss are handled here too.
#include "app/controls/lists/TWListboxForAqua.h"

#include "app/core/appkit/AppKitColours.h"

#include "platform/core/CallLater.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"

#include <QPalette>

#include <cmath>

namespace {

QVariant rowColorValue(kx::ns::Object* color)
{
    return color ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(color)) : QVariant();
}

} // namespace

bool TWListboxForAqua::Event_CellBackgroundPaint(kx::ui::Graphics& g, int row, int column)
{
    if (mColorNeedsAnUpdate) {
        mColorsUpdate();
        mColorNeedsAnUpdate = false;
    }
    g.ClearRectangle(0, 0, g.Width(), g.Height());

    const int first = scrollPosition();
    const int slot = row - first;
    // Rows scroll whole, so a painted row never lies above the first slot;
    // one that did would have no box to colour.
    if (slot >= 0 && slot < m_rowBackgroundCount) {
        kx::ns::Ref<kx::ns::Object> fill;
        if (row < listCount() && selected(row)) {
            if (active() && enabled() && mhasFocus)
                fill = mSelectionNSColor;
            else
                fill = AppKit::NSColor_unemphasizedSelectedContentBackgroundColor();
        } else if (mBackgroundStyle == 1) {
            fill = alternatingColor(row % 2);
        } else {
            fill = mColorFixedRow;
        }
        kx::ns::sendMessage(m_rowBackground.at(slot), "setFillColor:", {rowColorValue(fill.get())});
    }

    cellBackgroundPainta.raise(*this, g, row, column);

    if (row < listCount()) {
        const kx::Variant tag = ListBox::rowTag(row);
        if (tag.isArray()) {
            const QList<kx::Variant> options = tag.toArray();
            if (kx::ui::Control* control = options.value(1).toObject<kx::ui::Control>().get())
                rowControlUpdateLocation(row, control, options.value(2).toInt());
        }
    }

    if (column == scrollPositionX() && row == first && first != lastScrollPosition) {
        if (mOverlaysContent)
            scrollbarsFlash();
        lastScrollPosition = first;
        scrollChanged.raise(*this);
        if (rowHeight() >= 1) {
            const double header = hasHeader() ? headerHeight() : 0;
            const int last = int(first + (height() - header) / rowHeight());
            hideVisibleControlsOutside(first, last);
        }
    }
    return true;
}

bool TWListboxForAqua::Event_CellTextPaint(kx::ui::Graphics& g, int row, int column, int x, int y)
{
    if (cellTextPaint.raise(*this, g, row, column, x, y))
        return true;
    // A check-box cell is the framework's to draw: box, then text beside it.
    if (column != 0 || (row < listCount() && cellType(row, column) == kx::ui::ListBoxCellType::CheckBox))
        return false;
    double left = x + 2;
    if (mEffectiveRowStyle == 1 && mAllowExpandableRowsUsersSetting && !ExpandableRowAt(row))
        left += 8;
    if (const std::shared_ptr<kx::ui::Picture> picture = RowImageAt(row)) {
        g.DrawPicture(*picture, left, (g.Height() - picture->Height()) / 2.0);
        left += picture->Width() + 4;
    }
    // Selected rows in the emphasized colour take the framework's text colour for selections.
    if (row < listCount() && selected(row) && active() && enabled() && mhasFocus && view())
        g.setDrawingColor(kx::ui::fromQColor(view()->palette().color(QPalette::HighlightedText)));
    // Centred in the cell; the framework's y is not used.
    g.DrawText(cell(row, 0), left, g.FontAscent() + (g.Height() - g.TextHeight()) / 2);
    return true;
}

bool TWListboxForAqua::Event_DisclosureWidgetPaint(kx::ui::Graphics& g, int row, int& x, int& y, int& width, int& height)
{
    if (mEffectiveRowStyle == 1)
        x += 10;
    g.setDrawingColor(kx::Color{0x69, 0x69, 0x69, 0});
    g.setPenSize(1.5);
    const double cx = x + width * 0.5;
    const double cy = y + height * 0.5;
    if (RowExpandedAt(row)) {
        g.DrawLine(cx - 3.5, cy - 2, cx, cy + 2);
        g.DrawLine(cx, cy + 2, cx + 3.5, cy - 2);
    } else {
        g.DrawLine(cx - 2, cy - 3.5, cx + 2, cy);
        g.DrawLine(cx + 2, cy, cx - 2, cy + 3.5);
    }
    return true;
}

void TWListboxForAqua::Event_MouseMove(int x, int y)
{
    mouseMove.raise(*this, x, y);
    const int row = RowFromXY(x, y);
    if (row == mlastMouseRow)
        return;
    if (mlastMouseRow >= 0)
        mouseExitedRow.raise(*this, mlastMouseRow);
    mlastMouseRow = row;
    mouseEnteredRow.raise(*this, row);
}

void TWListboxForAqua::Event_ExpandRow(int row)
{
    expandRow.raise(*this, row);
    // An empty range: every shown control hides until its row paints again.
    hideVisibleControlsOutside(0, 0);
}

void TWListboxForAqua::Event_CellLostFocus(int row, int column)
{
    cellLostFocus.raise(*this, row, column);
    const std::weak_ptr<kx::ui::Control> alive = guard();
    kx::callLater(100, [alive, this] {
        if (!alive.expired())
            handleLostFocus();
    });
}
