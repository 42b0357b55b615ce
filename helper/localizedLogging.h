// The session log of one helper run: a header that says what started on which
// system, then one line per entry with the ticks (sixtieths of a second) since
// the start in a 9-character column. With pass-through on (-v) entries go
// straight to standard output as they are and nothing more is kept, which is
// how the GUI follows a run live.
//
// Entries arrive already escaped for the output protocol (one line each).
#pragma once

#include <QString>
#include <QStringList>

namespace kxhelper {

class localizedLogging {
public:
    // Builds and keeps the header; the tick count of that moment is the start.
    localizedLogging();

    void append(const QString& text);
    // The kept lines joined by line feeds, none after the last.
    QString allData() const;

    // The 9-character column: digits grouped by commas, right-aligned, the
    // leftmost characters cut for counts of ten million ticks and more.
    static QString tickColumn(qint64 ticks);
    static QString headerLine();

    QStringList data;
    double created = 0;
    bool passthrough = false;
};

} // namespace kxhelper
