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
// names the token, the destination and the private folder by identity, and
// the lines after it are the run's own (an extraction's journal). Each line
// is sealed with this user's key (RecordSeal), the seal covering every line
// before it: the user's own archive, unpacked into the home, or another
// user can put a file of that name, owner and form there, but cannot seal
// it. A record whose seal fails, or that names a folder its kind never
// makes, is left as it is, named in one line and never acted on.
//
// The first line is written before the token goes into the folder, so a run
// killed at any point after its record began leaves a folder the next run
// can tell: one still without its token (or with only the part of it a kill
// at its write left) is the run's only while the run recorded nothing else
// and the folder holds nothing but empty folders of the names it makes.
//
// A run killed at its first line leaves a record that holds no line whole,
// so it names no folder; such a record proves nothing and asks for nothing.
// Its folder is found as one that harms nothing when removed: of the
// private form, at the destination's top, this user's own, unlocked (no
// live run holds it), without a token and holding nothing but empty folders
// of the names its kind makes, made before the record was, and named by no
// other record. Only then do the folder and the record go, said in one
// line; otherwise the record stays, named for what it is.
#pragma once

#include "platform/core/BeneathRoot.h"
#include "platform/core/Expected.h"
#include "platform/system/RecordSeal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace kx::archive {

// A private folder's name as a run of its kind makes it: `folderPrefix` and
// six letters or digits.
bool isPrivateFolderName(const QString& name, const QString& folderPrefix);

class RunRecord {
public:
    // The file in a private folder that holds the run's token.
    static const QString& tokenFileName();

    // Records a run of `kind` that made the private folder `folder`, named
    // `name` in `destination`: the record is made and locked, its first line
    // written, and then the token goes into the folder. Refused when the
    // user has no private place for records (no home of their own).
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
        // nothing at its top but `names` (and the token); locked. A run
        // killed before its token was written recorded nothing else, and one
        // whose last line is "ended" had nothing left to undo: their folder
        // is taken without the token only while it holds nothing but empty
        // folders of `names`; so is the folder of one killed at its token's
        // write, whose token is the start of the run's.
        Expected<BeneathRoot> openFolder(const BeneathRoot& destination, const QStringList& names) const;

        // Whether the record holds no line whole: the run was killed at its
        // first line and names no folder.
        bool recordsNothing() const { return m_recordsNothing; }
        // Where the record is, for messages.
        const QString& recordShown() const { return m_recordShown; }
        // For a run that records nothing: the private folder it left in
        // `destination`, found by the rule at the top (none of `named`, the
        // folders other records name), locked; its name in `folderName`.
        Expected<BeneathRoot> openFolderItLeft(const BeneathRoot& destination, const QString& folderPrefix,
                                               const QStringList& names, const QStringList& named, QString& folderName) const;
        // Dealt with: the record goes.
        void forget();

    private:
        friend class RunRecord;
        // The run of the record named `token` in `records`, held by its open
        // descriptor; the records folder is held by a descriptor of its own.
        Dead(int records, int descriptor, const QByteArray& token, const QString& recordShown);
        int m_records = -1;   // the records folder
        int m_descriptor = -1; // the record, locked
        QByteArray m_fileName;
        QByteArray m_token;
        QString m_folderName;
        BeneathRoot::Identity m_folder;
        QList<QByteArray> m_lines;
        bool m_recordsNothing = false;
        QString m_recordShown;
        struct timespec m_recordMade {}; // its change time: when its last byte was written
    };

    // The dead runs of `kind` into `destination`, whose private folders are
    // named `folderPrefix` and six letters or digits at its top; records of
    // other destinations and live runs are left alone. A record whose seal
    // fails, or that names a folder of another form, is left as it is and
    // named in `refused`, one line each; so is a record folder or key that
    // cannot be trusted. A dead run's record that holds no line whole goes
    // into `recordingNothing` when it is given (records of another
    // destination left out, where the record tells), and is named in
    // `refused` for what it is when it is not.
    static std::vector<Dead> deadRunsInto(const QString& kind, const BeneathRoot& destination,
                                          const QString& folderPrefix, QStringList& refused,
                                          std::vector<Dead>* recordingNothing = nullptr);

    // Whether anyone but this user (and root) may write into `folder`: there a
    // name proves nothing, and another user may rename what the user has.
    static bool othersMayWrite(const BeneathRoot& folder);

private:
    void close();
    RunRecord(int records, int descriptor, QByteArray fileName, system::RecordSeal seal, QByteArray sealKind)
        : m_records(records), m_descriptor(descriptor), m_fileName(std::move(fileName)), m_seal(std::move(seal)),
          m_sealKind(std::move(sealKind))
    {
    }

    int m_records = -1;
    int m_descriptor = -1;
    QByteArray m_fileName;
    std::optional<system::RecordSeal> m_seal;
    QByteArray m_sealKind;
    QByteArray m_chain; // the last line's seal

};

} // namespace kx::archive
