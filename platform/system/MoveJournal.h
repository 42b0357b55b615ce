// A move into place that replaces an item is journaled in the run's sealed
// staging record before its first rename: both held folders and both items
// by device and inode, with their names. Where the file system exchanges the
// two names in one step, a kill can still come before what was replaced goes
// to the Trash; where it cannot, the old item goes aside first, and a kill
// between the two renames leaves no item in place at all. The next start
// reads the journal of a dead run before it removes the run's staging
// folders, finds each item by its identity, and finishes the move: the
// earlier item is put back where nothing stands in its place (or the new one
// put in when only that is left), and an earlier item left beside a new one
// in place goes to the Trash. What it cannot settle stays where it is, the
// folder holding it is not removed, and the start says where it stays.
#pragma once

#include "platform/system/ItemHandle.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kx::system {

struct JournaledMove {
    QByteArray id;                    // names the move in its record ("move" and "moved" lines)
    QString fromPath;                 // the held folders, by the paths they were opened by
    QString toPath;
    ItemIdentity from;
    ItemIdentity to;
    ItemIdentity earlier;             // what stood at `name` in `to`
    ItemIdentity replacement;         // what moves from `from`
    QString name;
    QString aside;                    // the earlier item's name in `from` without an exchange

    // "move <id> …": one record line, no newline.
    QByteArray line() const;
    static std::optional<JournaledMove> parse(const QByteArray& line);
    // "moved <id>": the move is settled, whatever came of it.
    static QByteArray settledLine(const QByteArray& id);
    // The id a "moved" line names; empty for any other line.
    static QByteArray settledId(const QByteArray& line);
};

struct MoveRecovery {
    QString said;           // one line for the user; empty when nothing needed doing
    bool keepFrom = false;  // `from` holds an item that must not be removed with it
};

// Finishes the move a dead run journaled, as above.
MoveRecovery recoverMove(const JournaledMove& move);

} // namespace kx::system
