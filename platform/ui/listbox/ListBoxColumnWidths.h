// Column widths in the framework's form: a comma-separated list with one
// entry per column, each a number of points ("80"), a percentage of the
// list's width ("25%") or a share of what is left ("*", "2*"). Columns past
// the list get an equal share of what is left, as "*" would.
#pragma once

#include <QList>
#include <QString>

namespace kx::ui {

class ListBoxColumnWidths {
public:
    // The widths of `columns` columns in a list `total` points wide. Fixed
    // and percentage widths come first; shares split the rest (never below
    // 0), and the last share takes the points rounding left over.
    static QList<int> resolve(const QString& spec, int columns, int total);
};

} // namespace kx::ui
