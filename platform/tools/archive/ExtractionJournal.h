// The record a staged extraction keeps of its commit, in its private folder:
// each rename is written down before it is made, and the end once everything
// is in place or put back. A run killed part-way (SIGKILL, a crash, a power
// cut after the write reached the disk) leaves it behind, and the next
// extraction into that destination reads it to undo what the dead run did,
// newest first, so that the destination is never left half old and half new.
//
// One line per step, names percent-encoded so that any byte of a name fits:
//   aside <name> <n>          the destination's <name> goes to replaced/<n>
//   in <name> <device> <inode> the staged <name> goes into the destination
//   mode <name> <mode> <seconds> <nanoseconds>  a folder's mode and date before they change
//   ended                     nothing is left to undo
#pragma once

#include "platform/core/BeneathRoot.h"
#include "platform/core/Expected.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace kx::archive {

// The folder, in the private folder, that keeps what a commit replaced.
inline const QString kReplacedFolder = QStringLiteral("replaced");

class ExtractionJournal {
public:
    // The journal's name in the private folder.
    static const QString& fileName();

    // A new, empty journal in the private folder `holder`.
    static Expected<ExtractionJournal> create(BeneathRoot& holder);

    Expected<void> aside(const QString& name, qsizetype number);
    Expected<void> in(const QString& name, const BeneathRoot::Identity& identity);
    Expected<void> mode(const QString& name, const BeneathRoot::Status& before);
    Expected<void> ended();

    // Undoes what the journal in `holder` records and did not end: folder
    // modes and dates set back, items moved in taken out again (into
    // `entries`, only when the destination still holds the very item moved
    // in), items set aside put back (only where the name is free again). What
    // could not be undone, each with its reason; empty when nothing was left
    // to undo or everything was put back.
    static QStringList undo(BeneathRoot& destination, BeneathRoot& holder, BeneathRoot& entries);

private:
    explicit ExtractionJournal(std::unique_ptr<QFile> file) : m_file(std::move(file)) {}
    Expected<void> write(const QByteArray& line);

    std::unique_ptr<QFile> m_file;
};

} // namespace kx::archive
