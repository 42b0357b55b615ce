// Row indexes of the controls that keep a list of rows (combo box, pop-up
// menu): the one bounds check and the one rule for where the selected row
// goes when rows come and go.
#pragma once

#include "platform/core/RuntimeException.h"

#include <QString>

namespace kx::ui::rows {

// Throws unless index names one of the count rows; `end` also allows count
// itself (the place after the last row, for inserting). `what` names the
// control in the message ("combo box").
inline void checkIndex(int index, int count, const QString& what, bool end = false)
{
    if (index < 0 || index > count || (index == count && !end))
        throw kx::OutOfBoundsException(QStringLiteral("Row %1 is outside the %2 rows of the %3.").arg(index).arg(count).arg(what));
}

// Where the selected row (-1: none) is after a row went in at index: it stays
// selected, its index moving with it.
inline int selectionAfterInsert(int selected, int index)
{
    return selected >= index ? selected + 1 : selected;
}

// Where the selected row is after the row at index went: none when it was the
// one removed.
inline int selectionAfterRemove(int selected, int index)
{
    if (selected == index)
        return -1;
    return selected > index ? selected - 1 : selected;
}

// The last added row's index after a removal left count rows.
inline int lastAddedAfterRemove(int lastAdded, int count)
{
    return lastAdded >= count ? count - 1 : lastAdded;
}

} // namespace kx::ui::rows
