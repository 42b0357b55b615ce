// What the packing employee's steps share: the help pages its error records
// open and the command line it shows for a run.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace workplace::packing {

inline const QString kArchivesHelp = QStringLiteral("troubleshooting/issuesArchives.html");
inline const QString kCodeSigningHelp = QStringLiteral("troubleshooting/issuesCodeSigning.html");
inline const QString kAppleSubmissionHelp = QStringLiteral("troubleshooting/issuesAppleSubmission.html");

// The text in single quotes, a single quote inside written '\'' — how an
// identity's name is shown.
QString singleQuoted(const QString& text);

// How a run is shown: its program and arguments as a shell would take them.
struct CommandWords {
    // Indexes of the option words, which stand as they are.
    QList<int> options;
    // The index of an identity's name, shown in single quotes; -1 for none.
    int identity = -1;
    // The program's path comes from data too (a builder found on disk).
    bool quoteProgram = false;
};

// Every argument but the option words is quoted so that it stays one word.
// Only the log and the error lines show the text; the program runs from the
// list.
QString commandLine(const QString& program, const QStringList& arguments, const CommandWords& words);

} // namespace workplace::packing
