// Row data of the native-look list box: the owner's tag, a control, its
// alignment and a picture per row, kept as a four-element array in the
// framework's row tag; and the placement of row controls.
#include "app/controls/lists/TWListboxForAqua.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/art/Picture.h"

#include <cmath>

namespace {

// Packs four values per row into the base list's single row tag. Changes go through rowOptions,
// which returns a padded copy, and storeRowOptions, which writes the whole array back; rowTag and
// setRowTag show the owner only the first element. A row control is referred to through its guard,
// and rowControlUpdateLocation, called on adding, on moving and at each paint of the row, shows
// and places it. Controls shown there are recorded in m_visibleControls, from which
// hideVisibleControlsOutside hides those whose rows are out of range.
enum RowElement { OwnerTag = 0, RowControl = 1, ControlAlignment = 2, RowPicture = 3 };

QList<kx::Variant> emptyOptions()
{
    return QList<kx::Variant>(4);
}

} // namespace

// The result has at least four elements, so callers may index it by RowElement without a check. A
// tag that is neither nil nor an array throws here, whereas the picture and control getters answer
// null for it.
QList<kx::Variant> TWListboxForAqua::rowOptions(int row) const
{
    const kx::Variant tag = ListBox::rowTag(row);
    if (tag.isNil())
        return emptyOptions();
    if (!tag.isArray())
        throw kx::TypeMismatchException(QStringLiteral("Type mismatch: the row tag is not the list's row array"));
    QList<kx::Variant> options = tag.toArray();
    // Shorter arrays read as if padded with nil.
    while (options.size() < 4)
        options.append(kx::Variant());
    return options;
}

void TWListboxForAqua::storeRowOptions(int row, const QList<kx::Variant>& options)
{
    // Goes to the base class on purpose: this class's setRowTag would put the whole array into the
    // owner's element.
    ListBox::setRowTag(row, kx::Variant(options));
}

kx::Variant TWListboxForAqua::rowTag(int row) const
{
    if (ListBox::rowTag(row).isNil())
        return {};
    return rowOptions(row).at(OwnerTag);
}

void TWListboxForAqua::setRowTag(int row, const kx::Variant& tag)
{
    QList<kx::Variant> options = rowOptions(row);
    options[OwnerTag] = tag;
    storeRowOptions(row, options);
}

std::shared_ptr<kx::ui::Picture> TWListboxForAqua::RowImageAt(int row) const
{
    const kx::Variant tag = ListBox::rowTag(row);
    if (!tag.isArray())
        return nullptr;
    // value() rather than at(), since the raw array has not been padded and may be shorter than
    // four.
    return tag.toArray().value(RowPicture).toObject<kx::ui::Picture>();
}

void TWListboxForAqua::setRowImageAt(int row, std::shared_ptr<kx::ui::Picture> picture)
{
    QList<kx::Variant> options = rowOptions(row);
    options[RowPicture] = kx::Variant::fromObject(std::move(picture));
    storeRowOptions(row, options);
    InvalidateRect();
}

kx::ui::Control* TWListboxForAqua::rowControl(int row) const
{
    const kx::Variant tag = ListBox::rowTag(row);
    if (!tag.isArray())
        return nullptr;
    return tag.toArray().value(RowControl).toObject<kx::ui::Control>().get();
}

TWListboxForAqua::rowControlAlignmentValues TWListboxForAqua::rowControlAlignment(int row) const
{
    const kx::Variant tag = ListBox::rowTag(row);
    // 0 is also the left alignment, so a row without data reads as left-aligned.
    if (!tag.isArray())
        return 0;
    return tag.toArray().value(ControlAlignment).toInt();
}

// A row holds one control at most. Both checks come before any change, and the occupied row is
// tested first, so a null control for such a row raises InvalidParentException.
void TWListboxForAqua::rowControlAdd(int row, kx::ui::Control* control, rowControlAlignmentValues alignment)
{
    QList<kx::Variant> options = rowOptions(row);
    if (!options[RowControl].isNil())
        throw kx::InvalidParentException(QStringLiteral("Row %1 already has a control").arg(row));
    if (!control)
        throw kx::NilObjectException(QStringLiteral("This object is Nil"));
    control->setParent(this);
    // Hidden first, so that the placement below takes it as newly shown and records it in
    // m_visibleControls.
    control->setVisible(false);
    rowControlUpdateLocation(row, control, alignment);
    options[RowControl] = kx::Variant::fromGuardedObject(control->guard());
    options[ControlAlignment] = kx::Variant(alignment);
    storeRowOptions(row, options);
}

void TWListboxForAqua::rowControlRemove(int row)
{
    QList<kx::Variant> options = rowOptions(row);
    kx::ui::Control* control = options[RowControl].toObject<kx::ui::Control>().get();
    if (!control)
        throw kx::NilObjectException(QStringLiteral("This object is Nil"));
    // The control is only hidden, not destroyed, and its parent is left as it is.
    control->setVisible(false);
    options[RowControl] = kx::Variant();
    storeRowOptions(row, options);
}

void TWListboxForAqua::rowControlMoveToRow(int fromRow, int toRow)
{
    QList<kx::Variant> source = rowOptions(fromRow);
    QList<kx::Variant> destination = rowOptions(toRow);
    if (source[RowControl].isNil())
        throw kx::InvalidParentException(QStringLiteral("Row %1 doesn't have a control").arg(fromRow));
    // Moving a row's control to the same row ends here as well, because that row is occupied.
    // Nothing has been written by then.
    if (!destination[RowControl].isNil())
        throw kx::InvalidParentException(QStringLiteral("Row %1 already has a control").arg(toRow));
    destination[RowControl] = source[RowControl];
    destination[ControlAlignment] = source[ControlAlignment];
    source[RowControl] = kx::Variant();
    storeRowOptions(fromRow, source);
    storeRowOptions(toRow, destination);
    if (kx::ui::Control* control = destination[RowControl].toObject<kx::ui::Control>().get())
        rowControlUpdateLocation(toRow, control, destination[ControlAlignment].toInt());
}

void TWListboxForAqua::rowControlUpdateLocation(int row, kx::ui::Control* control, rowControlAlignmentValues alignment)
{
    if (!control->visible()) {
        // Recorded only on the change from hidden to shown; otherwise each paint would add another
        // entry.
        m_visibleControls.append({control->guard(), row});
        control->setVisible(true);
    }
    const int c = ColumnAlignmentOffsetAt(0);
    // With a column offset of 0, row style 1 and expandable rows, the inset adds up to 4 + 10 + 15
    // = 29.
    double leftInset = c + 4;
    if (mEffectiveRowStyle == 1)
        leftInset += 10;
    if (mAllowExpandableRowsUsersSetting)
        leftInset += 15;
    double rightInset = mEffectiveRowStyle == 1 ? 14 : 0;
    rightInset += mOverlaysContent ? 0 : 16;
    rightInset += 4;
    const double border = hasBorder() ? 1 : 0;
    const double header = hasHeader() ? headerHeight() : 0;
    // The row's place in whole points, the centring in halves.
    const double y = border + header + double((row - scrollPosition()) * rowHeight()) + (rowHeight() - control->height()) / 2.0;
    control->setTop(std::trunc(top() + y));
    // Right-aligned example: width 300, control 80, no border, row style 1 and bars beside the
    // rows give a right inset of 14 + 16 + 4 = 34 and x = 300 - 122 = 178.
    const double x = alignment == 0 ? border + leftInset : width() - (control->width() + 8 + border + border + rightInset);
    control->setLeft(std::trunc(left() + x));
    // Moves the cell's content clear of a left-aligned control: a control 80 wide shifts it by 84
    // beyond the column's offset.
    const int offset = c + (alignment == 0 ? control->width() + 4 : 0);
    // Placement runs at every paint: an unchanged offset must not ask for another.
    if (CellAlignmentOffsetAt(row, 0) != offset)
        setCellAlignmentOffsetAt(row, 0, offset);
}

// last is excluded, so the range 0 to 0 hides every recorded control. Walking backward keeps the
// indexes still to be visited valid after a removal.
void TWListboxForAqua::hideVisibleControlsOutside(int first, int last)
{
    for (qsizetype i = m_visibleControls.size() - 1; i >= 0; --i) {
        const VisibleControl& entry = m_visibleControls.at(i);
        if (entry.row >= first && entry.row < last)
            continue;
        if (const std::shared_ptr<kx::ui::Control> control = entry.control.lock())
            control->setVisible(false);
        // Removed even if the control no longer exists. This has to come last, as entry refers
        // into the list.
        m_visibleControls.removeAt(i);
    }
}
