// The reader of a step's result text: a first line of a decimal code, a colon
// and a message (0 is success; the message may hold further colons), then
// lines of tool output, passed on unchanged. Lines end in a line feed; the
// last one's may be missing, and a carriage return before it stays part of
// the line.
//
// Callers read errorCode and message after construction, then take lines with
// readLine() while eof() is false.
#pragma once

#include <QString>
#include <QStringList>

class halvaneResponseCleaner {
public:
    explicit halvaneResponseCleaner(const QString& text);
    virtual ~halvaneResponseCleaner() = default;

    // The next line without its line end; empty once every line was read.
    virtual QString readLine();
    // Names the tool output may hold that have line ends of their own (a
    // file called "New\nApp.app"): tools print them raw, and a line end
    // inside one of them does not end a line, so "<name>: signed" stays one.
    void keepWhole(const QStringList& names);
    // True when no line is left. (The system's name for it, EOF, is a C macro.)
    bool eof() const { return llp >= length; }

    // "<code> : <message> : <time since startTicks>", the summary line of a
    // step's result (ticks are sixtieths of a second).
    QString summary(double startTicks) const;
    // Signed items as the report lists them: the one signed last (normally
    // the bundle, then shown by its name alone) first, the others sorted.
    static QStringList signedReportOrder(QStringList items, const QString& rootPath, const QString& rootName);

    qint64 errorCode = 0;
    QString message;
    // The whole text, always ending in a line end.
    QString allData;
    qint64 length = 0;
    // Where the next line begins, 1-based.
    qint64 llp = 1;
    qint64 EOLLength = 1;
    // keepWhole's names, only those that hold a line end.
    QStringList wholeNames;

    static constexpr QChar kLineEnd = u'\n';
};

