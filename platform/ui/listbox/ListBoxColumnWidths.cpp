/*
 * Turns a column width spec into whole widths in two passes: the first settles fixed and
 * percentage entries and sums the shares, the second divides what is left of the total among the
 * shares.
 */
#include "platform/ui/listbox/ListBoxColumnWidths.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kx::ui {

QList<int> ListBoxColumnWidths::resolve(const QString& spec, int columns, int total)
{
    QList<int> widths(std::max(columns, 0), 0);
    QList<double> shares(widths.size(), 0.0);
    const QStringList entries = spec.split(QLatin1Char(','));
    int fixed = 0;
    double shareSum = 0;
    for (int column = 0; column < widths.size(); ++column) {
        QString entry = column < entries.size() ? entries[column].trimmed() : QString();
        // A column without an entry counts as one share, so a spec shorter than the column count
        // still sizes them all.
        if (entry.isEmpty())
            entry = QStringLiteral("*");
        if (entry.endsWith(QLatin1Char('*'))) {
            const QString weight = entry.chopped(1).trimmed();
            bool ok = true;
            double share = weight.isEmpty() ? 1.0 : weight.toDouble(&ok);
            if (!ok || share < 0)
                share = 1.0;
            shares[column] = share;
            shareSum += share;
        } else if (entry.endsWith(QLatin1Char('%'))) {
            const double percent = entry.chopped(1).trimmed().toDouble();
            widths[column] = std::max(0, int(total * percent / 100.0));
            fixed += widths[column];
        } else {
            widths[column] = std::max(0, int(entry.toDouble()));
            fixed += widths[column];
        }
    }
    // Fixed widths beyond the total are not shrunk; the share columns then get 0.
    const int rest = std::max(0, total - fixed);
    if (shareSum > 0) {
        int given = 0;
        int last = -1;
        for (int column = 0; column < widths.size(); ++column) {
            if (shares[column] <= 0)
                continue;
            widths[column] = int(std::floor(rest * shares[column] / shareSum));
            given += widths[column];
            last = column;
        }
        // Rounding down leaves points over, which the last column with a share takes: 100 over
        // three equal shares gives 33, 33, 34.
        if (last >= 0)
            widths[last] += rest - given;
    }
    return widths;
}

} // namespace kx::ui
