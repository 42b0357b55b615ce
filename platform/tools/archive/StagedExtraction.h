// An archive unpacked into a folder all at once or not at all. The extractor
// writes every entry through this object, strictly beneath a private folder
// made inside the destination (BeneathRoot: no link on the way, no "..", no
// absolute name); only when every entry was accepted does `commit` move what
// they made into the destination. So a refused archive leaves the destination
// as it was, and what the destination held before is never touched by an
// archive that is refused later on.
//
// The private folder is held by its descriptor from its making to its end:
// every move into or out of it starts from that descriptor, never from its
// name, so someone who may write the destination (a shared folder without the
// sticky bit) and renames it away or puts another folder in its place gets
// neither what the archive holds nor what it replaces. The commit refuses when
// the name no longer leads to the folder held.
//
// Folders the destination has already are merged into and keep their mode
// (their date follows the archive's where they are the user's own, as with
// unzip); only the folders the archive makes take its modes, set last, deepest
// first, once everything is in place, so that read-only folders can be filled.
// What is made gets its stored mode less the process's umask, as unpacking by
// hand does, unless the caller keeps stored modes exactly. The commit itself
// is all or nothing too: what an entry replaces is moved aside into the
// private folder, not deleted, until every move and every folder's mode has
// succeeded, and a step that fails (a read-only folder, a folder of another
// user) puts back what the steps before it changed. Each step is written to a
// journal before it is made (ExtractionJournal: kept as the run's record in
// the user's own caches, never in the destination), and the private folder
// is locked while its process lives: the next extraction into the
// destination deals with what a run killed part-way left, by the rule
// RunRecord.h states: only what this user's run recorded, only while it is
// unchanged, and nothing it takes out is removed. A private folder no run of
// this user recorded is never touched, and no entry may take the private
// folders' form. No entry lands in the program's own state folders
// (StateFolderGuard): the destination's folders are known by identity as the
// commit walks them. The private folder goes when the object does.
//
// Memory and time grow with the archive, not with the depth of its names:
// the commit works on a tree of the names' components and walks the
// destination down and up one folder at a time.
#pragma once

#include "platform/core/BeneathRoot.h"
#include "platform/core/Expected.h"
#include "platform/tools/archive/StateFolderGuard.h"

#include <QList>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <memory>

namespace kx::archive {

class ExtractionJournal;

class StagedExtraction {
public:
    // What an entry does to a file or link that stands at its name in the
    // destination.
    enum class Existing { Replace, Refuse };

    // The entry that was refused and why, the reason without the name.
    struct Refusal {
        QString entry;
        QString reason;
    };

    // The modes given to what is made: those stored less the umask, or those
    // stored exactly (a disk image's files, which show as the image has them).
    enum class Modes { LessUmask, AsStored };

    // `destination` must be an existing folder. What this user's runs killed
    // part-way left in it is dealt with first; what the user is told of that
    // is written to standard error, each line after the program's name, and
    // kept in notes().
    static Expected<StagedExtraction, Refusal> begin(const QString& destination, Modes modes = Modes::LessUmask);

    // What begin and discard told the user.
    const QStringList& notes() const { return m_notes; }

    StagedExtraction(StagedExtraction&&) noexcept;
    StagedExtraction& operator=(StagedExtraction&&) noexcept;
    ~StagedExtraction();

    // What a file made does where a later entry needs a folder at its name:
    // it refuses that entry, naming the clash (no entry is dropped without a
    // word), or gives way to the folder (an entry its archive marks as a
    // folder although it is made a file).
    enum class InTheWay { Refuses, GivesWay };

    // The writes of entries, as BeneathRoot's; names are the entries' own.
    // A file or link made again at a name replaces the one made before.
    Expected<void, Refusal> makeFolder(const QString& name, mode_t mode, std::int64_t modified);
    Expected<std::unique_ptr<QFile>, Refusal> createFile(const QString& name, mode_t mode,
                                                         InTheWay inTheWay = InTheWay::Refuses);
    Expected<void, Refusal> makeLink(const QString& name, const QString& target);
    Expected<void, Refusal> makeHardLink(const QString& name, const QString& existing);
    Expected<void, Refusal> setModified(const QString& name, std::int64_t secondsSince1970);

    // Where an entry made lies until the commit, to write what BeneathRoot
    // does not (extended attributes). Only names already made are given.
    QString stagedPath(const QString& name) const;

    // Moves everything made into the destination. Each entry's place there is
    // checked before anything moves: a folder where the destination has a
    // link or a file, a file where it has a folder, and (with Refuse) a file
    // where it has one, refuse the whole archive.
    Expected<void, Refusal> commit(Existing existing);

    // Removes the private folder and what it holds now rather than when the
    // object goes, to report a removal that fails. A commit that could not
    // put back what it replaced keeps the folder, which then holds it, with
    // a list of the replaced items' names beside them.
    Expected<void, Refusal> discard();

    // What the private folders' names begin with, before six letters or digits.
    static const QString& privateFolderPrefix();

private:
    struct FolderTimes {
        QString name;
        mode_t mode;
        std::int64_t modified;
    };

    struct Step {
        QString name;
        bool replaces;
    };
    struct Judged {
        QList<Step> steps;
        QSet<QString> existingFolders; // the destination's folders the archive merges into
    };
    // One rename done by the commit: the destination's item `name` set aside
    // as replaced/`number`, or the staged item `name` moved in.
    struct Moved {
        QString name;
        qsizetype number; // -1 for a move in
    };
    // A folder whose mode (and date, when `dated`) the commit changed.
    struct FolderBefore {
        QString name;
        BeneathRoot::Status status;
        bool dated;
    };

    StagedExtraction(BeneathRoot destination, BeneathRoot holder, BeneathRoot staging, Modes modes);
    void note(const QString& text);
    Expected<void, Refusal> refusePrivateForm(const QString& name) const;
    Expected<Judged, Refusal> judgePlaces(Existing existing) const;
    Expected<void, Refusal> moveStepsIn(const Judged& judged, QList<Moved>& moved);
    Expected<void, Refusal> setFolderModesAndDates(const Judged& judged, QList<FolderBefore>& folders);
    QStringList rollBack(const QList<Moved>& moved, const QList<FolderBefore>& folders);
    void listReplaced(const QList<Moved>& moved);
    mode_t made(mode_t mode) const;
    Unexpected<Refusal> explain(const QString& name, const QString& error) const;
    Expected<void, Refusal> clearLeaf(const QString& name, const QString& error);
    Expected<bool, Refusal> clearWay(const QString& name);
    void forget(const QString& made);
    QString throughLink(const QString& way) const;
    static QString fileInTheWay(const QString& way);
    void record(const QString& name, BeneathRoot::Kind kind);
    QString entryAt(const QString& name) const;
    QString entryBeneath(const QString& name) const;

    std::unique_ptr<BeneathRoot> m_destination;
    std::unique_ptr<BeneathRoot> m_holder;  // the private folder, locked
    std::unique_ptr<BeneathRoot> m_staging; // its entries folder, where the entries are made
    std::unique_ptr<ExtractionJournal> m_journal; // none when the user has no private place for it
    QString m_withoutJournal;  // why there is none
    QStringList m_notes;
    BeneathRoot::Identity m_holderIdentity;
    QString m_stagingName;     // the private folder's name in the destination
    mode_t m_umask = 0;        // taken from the modes of what is made
    bool m_keep = false;       // it holds what a failed commit could not put back
    QHash<QString, BeneathRoot::Kind> m_made; // by the name as made, folders by their own entries
    QStringList m_order;                      // m_made's names in the order the entries came
    QSet<QString> m_givingWay;                // the files made that give way to a folder
    QList<FolderTimes> m_folders;
    StateFolderGuard m_stateFolders;
    QString m_destinationInState; // the state folder the destination is or lies in
};

} // namespace kx::archive
