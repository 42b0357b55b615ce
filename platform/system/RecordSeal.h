// A record the program reads back to act on (a run record, a staging record,
// an unfinished copy, a submission waiting for its verdict) proves that one
// of this user's own runs wrote it by a seal: HMAC-SHA-256 over the record's
// kind and its bytes, keyed with a secret made at first use and kept 0600 in
// the user's own closed state folder. Another user, or an archive the user
// unpacks, can put a file of the right name, owner and form anywhere the user
// may write; without the key it cannot seal it, and a record whose seal fails
// is left as it is and never acted on.
//
// The key is only as private as the folders it lives in, so no extraction,
// install or image attach writes into the program's state folders
// (`stateFolders`): each refuses such an entry by the folder's identity.
#pragma once

#include "platform/core/Expected.h"
#include "platform/system/StateRoot.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx::system {

// The places that hold the program's own state, records and key: no entry
// of an archive, package or image may land in them, whatever its name
// (StateRoot::placesKept). The key's own folder is made (with the key)
// first, so it is always among them and an archive unpacked before any
// record was written cannot plant a key there.
QList<StateRoot::Kept> stateFolders();

// "~/Library/Caches/RunRecords", or the folder `kind` in it, opened by
// descriptor (the caller closes it) and made when missing: the home is the
// user's choice (HOME decides); Library and Caches must be this user's own
// folders, not links; RunRecords and `kind` must also be closed to everyone
// else. The reason otherwise, naming the folder.
Expected<int> openRecordFolder(const QString& kind = {});

// A secret of this user's kept as the seal's key is: the file `name` in the
// closed place `place`, 32 random bytes made at first use when `make`, and
// read under the same checks. Where it is missing there but stands in
// `formerly` (where earlier builds kept it), it is moved: named in `place`
// first, then removed at its former name, so no moment is without it. Why
// it cannot be read or made otherwise; `state` says which of these it was.
enum class KeyState { Read, Made, Moved, Missing, Refused };
Expected<QByteArray> privateKey(StateRoot::Place place, const char* name, bool make,
                                std::optional<StateRoot::Place> formerly = std::nullopt, KeyState* state = nullptr);

class RecordSeal {
public:
    // This user's key, "~/Library/Caches/RunRecords/seal-key": made at first
    // use (32 random bytes, 0600), and read only while it is a file of its own
    // (one link, not a link itself) of this user's, that nobody else may read,
    // in a folder of this user's that nobody else may enter.
    static Expected<RecordSeal> open();

    // The seal of `bytes` as a record of `kind`: 64 hex digits. The kind is
    // part of what is sealed, so a record of one kind never passes as
    // another's.
    QByteArray sealOf(QByteArrayView kind, QByteArrayView bytes) const;
    // Compared in constant time.
    bool holds(QByteArrayView kind, QByteArrayView bytes, QByteArrayView seal) const;

    // A record written whole: `body`, then a last line "seal <hex>\n".
    QByteArray sealed(QByteArrayView kind, QByteArrayView body) const;
    // The body of a record `sealed` wrote, or why it is not one.
    Expected<QByteArray> opened(QByteArrayView kind, QByteArrayView record) const;

    // A record written a line at a time (a journal whose lines each reach the
    // disk before the step they record): each line is written as
    // "<line>\t<seal>\n", the seal covering every line up to it, so lines can
    // be neither changed, dropped from the middle, reordered nor taken from
    // another record. `chain` is the previous line's seal (empty before the
    // first) and becomes this one's. A line must hold no newline. The first
    // line should name the record's own run (its token), so that no two
    // journals begin alike and a line of one never continues another.
    QByteArray sealedLine(QByteArrayView kind, QByteArray& chain, QByteArrayView line) const;
    struct Lines {
        QList<QByteArray> lines; // without their seals
        bool whole = true;       // false: a line failed its seal; the lines before it are kept
        bool cutShort = false;   // the last line lacks its newline (a kill cut it): left out
    };
    Lines openedLines(QByteArrayView kind, QByteArrayView record) const;

private:
    explicit RecordSeal(QByteArray key) : m_key(std::move(key)) {}
    QByteArray m_key;
};

} // namespace kx::system
