// What a run of this user records of the private folder it makes in a
// destination (an extraction's, an installation's), so that a later run can
// deal with what a run killed part-way left there.
//
// The rule every recovery step here keeps (an undo, a sweep of leftovers): it
// acts only on what a run of this user recorded, in a place only this user
// can write (their caches, never the destination), naming each item by its
// device and inode and a random token the run wrote into it, and only while
// the item is still what the run left (the same identity, size and change
// time; a folder that gained nothing). What it cannot prove it made, or what
// changed since, it leaves where it is and names in one line. It never
// deletes what it took out: it keeps it and says where. A folder's name,
// owner, mode or free lock prove nothing: an archive can make such a folder,
// and another user who may write the destination can rename one of the
// user's own folders into that form. A destination others may write is
// passed over altogether.
//
// A record is a file of its own in "~/Library/Caches/RunRecords/<kind>",
// named by the run's token and locked while the run lives; its first line
// names the destination and the private folder by identity, and the lines
// after it are the run's own (an extraction's journal).
#pragma once

#include "platform/core/BeneathRoot.h"
#include "platform/core/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kx::archive {

class RunRecord {
public:
    // The file in a private folder that holds the run's token.
    static const QString& tokenFileName();

    // Records a run of `kind` that made the private folder `folder`, named
    // `name` in `destination`: the token goes into the folder first, then
    // the record is written and locked. Refused when the user has no private
    // place for records (no home of their own).
    static Expected<RunRecord> begin(const QString& kind, const BeneathRoot& destination, BeneathRoot& folder,
                                     const QString& name);

    RunRecord(RunRecord&&) noexcept;
    RunRecord& operator=(RunRecord&&) noexcept;
    ~RunRecord();

    // Each line reaches the kernel before the step it records is made.
    Expected<void> write(const QByteArray& line);
    // The run is over: its folder went, or is kept and said so.
    void end();

    // A run whose record nobody holds any more: a run killed part-way (or
    // one that kept its folder on purpose and said so).
    class Dead {
    public:
        Dead(Dead&&) noexcept;
        Dead& operator=(Dead&&) noexcept;
        ~Dead();
        // The lines the run wrote after the first; a line the kill cut short
        // is left out.
        const QList<QByteArray>& lines() const { return m_lines; }
        const QString& folderName() const { return m_folderName; }
        // The run's private folder, only when its name leads to the very
        // folder recorded, owned by this user, holding the run's token and
        // nothing at its top but `names` (and the token); locked.
        Expected<BeneathRoot> openFolder(const BeneathRoot& destination, const QStringList& names) const;
        // Dealt with: the record goes.
        void forget();

    private:
        friend class RunRecord;
        Dead() = default;
        int m_records = -1;   // the records folder
        int m_descriptor = -1; // the record, locked
        QByteArray m_fileName;
        QByteArray m_token;
        QString m_folderName;
        BeneathRoot::Identity m_folder;
        QList<QByteArray> m_lines;
    };

    // The dead runs of `kind` into `destination`; records of other
    // destinations and live runs are left alone.
    static std::vector<Dead> deadRunsInto(const QString& kind, const BeneathRoot& destination);

    // Whether anyone but this user (and root) may write into `folder`: there a
    // name proves nothing, and another user may rename what the user has.
    static bool othersMayWrite(const BeneathRoot& folder);

private:
    void close();
    RunRecord(int records, int descriptor, QByteArray fileName)
        : m_records(records), m_descriptor(descriptor), m_fileName(std::move(fileName))
    {
    }

    int m_records = -1;
    int m_descriptor = -1;
    QByteArray m_fileName;
};

} // namespace kx::archive
