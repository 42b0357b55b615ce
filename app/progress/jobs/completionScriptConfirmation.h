// The user's confirmations of completion scripts. A document names a script
// that runs with every finished archive; a document can come from anyone, so
// its script runs only once the user has confirmed that very script: its
// path and the SHA-256 of its content as it was then. The confirmations live
// in the user's own defaults (key "completionScriptConfirmations", a
// dictionary of path to digest), never in a document, so a document cannot
// bring its own. A script edited since asks again.
//
// Main thread only (the question is a dialog).
#pragma once

#include <QHash>
#include <QString>

class QObject;

namespace completionScriptConfirmation {

inline const QString kDefaultsKey = QStringLiteral("completionScriptConfirmations");

// The SHA-256 of the file's content in lowercase hex; empty when it cannot be read.
QString digest(const QString& path);
// True when the user confirmed the script at `path` with its present content.
bool isConfirmed(const QString& path);
// Records the script as it is now (the user chose it); false when it cannot
// be read or the defaults cannot be written.
bool confirm(const QString& path);
// True when the script may run: confirmed before, or confirmed now by the
// user's "Run" (which is recorded). Without a dialog service, or on "Don't
// Run", false. With `answers` (one run's), the question is put once for a
// script as it is: the run's later archives take the same answer.
bool askToRun(const QString& path, const QString& archivePath, QObject* parentWindow = nullptr,
              QHash<QString, bool>* answers = nullptr);

} // namespace completionScriptConfirmation
