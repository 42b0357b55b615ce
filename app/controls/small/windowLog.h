// The in-memory log of one window: every run, job line and check written for
// the window's document, each ordinary entry with a running time column in
// ticks since the log's start. Each entry is announced on the bus (so an open
// log window follows it without polling) and, while capture to file is on,
// its bare text is mirrored to the detailed-log file.
//
// Entries never hold a line end; the end of line used to join, split and
// announce them is LF on every platform this program runs on.
#pragma once

#include "shared/kit/LineLog.h"

#include <QString>
#include <QStringList>

#include <memory>

class windowLog : public LineLog, public std::enable_shared_from_this<windowLog> {
public:
    static inline const QString kEntryAddedNotification = QStringLiteral("com.tarnwell.windowLog.entry.added");
    static inline const QString kEndOfLine = QStringLiteral("\n");

    windowLog();
    ~windowLog() override = default;
    windowLog(const windowLog&) = delete;
    windowLog& operator=(const windowLog&) = delete;

    // Entries in the order they were added, without line ends.
    QStringList data;
    // The start tick (sixtieths of a second on kx::Clock).
    double created = 0;

    bool hasData() const { return !data.isEmpty(); }

    virtual QString allData() const;
    virtual void insertLog(const QString& text);
    virtual void addDivider(const QString& text);
    void append(const QString& text) override;
    virtual void resetTimer();
    // A duration of exactly -1 shows the ticks elapsed since `created`.
    void append(const QString& label, const QString& text, double duration) override;

    // The nine-character time column of a tick count: grouped with the
    // locale's separator, right-aligned, cut to its last nine characters.
    static QString timeColumn(double ticks);
    // The label and ":", filled with blanks to twenty characters. A longer
    // label is kept whole with its ":", so a reader looking for "label:"
    // finds every entry; only the columns after it move along.
    static QString labelColumn(const QString& label);

private:
    void announce(const QString& value);
    double elapsedTicks() const;
};
