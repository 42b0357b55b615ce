#include "platform/system/MoveJournal.h"

#include "platform/core/CLocale.h"
#include "platform/system/ExclusiveRename.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/Trash.h"

#include <QFile>
#include <QList>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace kx::system {

namespace {

QByteArray number(quint64 value)
{
    return QByteArray::number(value);
}

QString quotedPath(const QString& path)
{
    return u'"' + path + u'"';
}

std::optional<HeldFolder::Identity> identityAt(const HeldFolder& folder, const QString& name)
{
    struct stat status {};
    if (::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return HeldFolder::Identity{status.st_dev, status.st_ino};
}

// The folder recorded at `path`, only while it is the very folder recorded.
std::optional<HeldFolder> recordedFolder(const QString& path, const HeldFolder::Identity& identity, QString& why)
{
    Expected<HeldFolder> held = HeldFolder::open(path);
    if (!held) {
        why = held.error();
        return std::nullopt;
    }
    if (held->identity() != identity) {
        why = quotedPath(path) + QStringLiteral(" is no longer the folder the run held");
        return std::nullopt;
    }
    return std::move(*held);
}

// `name` in `from` to `name` in `to`, replacing nothing.
bool renameFree(const HeldFolder& from, const QString& fromName, const HeldFolder& to, const QString& name, QString& why)
{
    const int error = renameWithoutReplacingAt(from.descriptor(), QFile::encodeName(fromName), to.descriptor(),
                                               QFile::encodeName(name));
    if (error == 0)
        return true;
    why = kx::systemErrorText(error);
    return false;
}

} // namespace

QByteArray JournaledMove::line() const
{
    return "move " + id + ' ' + number(from.device) + ' ' + number(from.inode) + ' ' + number(to.device) + ' '
           + number(to.inode) + ' ' + number(earlier.device) + ' ' + number(earlier.inode) + ' '
           + number(replacement.device) + ' ' + number(replacement.inode) + ' '
           + QFile::encodeName(name).toPercentEncoding() + ' ' + QFile::encodeName(aside).toPercentEncoding() + ' '
           + QFile::encodeName(fromPath).toPercentEncoding() + ' ' + QFile::encodeName(toPath).toPercentEncoding();
}

std::optional<JournaledMove> JournaledMove::parse(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 14 || fields[0] != "move" || fields[1].isEmpty())
        return std::nullopt;
    const auto identity = [&](int at) {
        return HeldFolder::Identity{dev_t(fields[at].toULongLong()), ino_t(fields[at + 1].toULongLong())};
    };
    const auto text = [&](int at) { return QFile::decodeName(QByteArray::fromPercentEncoding(fields[at])); };
    JournaledMove move;
    move.id = fields[1];
    move.from = identity(2);
    move.to = identity(4);
    move.earlier = identity(6);
    move.replacement = identity(8);
    move.name = text(10);
    move.aside = text(11);
    move.fromPath = text(12);
    move.toPath = text(13);
    if (move.name.isEmpty() || move.name.contains(u'/') || move.aside.isEmpty() || move.aside.contains(u'/'))
        return std::nullopt;
    return move;
}

QByteArray JournaledMove::settledLine(const QByteArray& id)
{
    return "moved " + id;
}

QByteArray JournaledMove::settledId(const QByteArray& line)
{
    return line.startsWith("moved ") ? line.mid(6) : QByteArray();
}

MoveRecovery recoverMove(const JournaledMove& move)
{
    MoveRecovery result;
    QString why;
    const std::optional<HeldFolder> from = recordedFolder(move.fromPath, move.from, why);
    if (!from)
        return result;   // nothing of the run's is reached there
    // Where each item stands now in the run's own folder.
    QString earlierName;
    for (const QString& name : {move.name, move.aside})
        if (identityAt(*from, name) == move.earlier)
            earlierName = name;
    const bool replacementWaits = identityAt(*from, move.name) == move.replacement;
    if (earlierName.isEmpty() && !replacementWaits)
        return result;
    const QString target = move.toPath + u'/' + move.name;
    const QString staysIn = QStringLiteral(" stay in ") + quotedPath(move.fromPath);
    const std::optional<HeldFolder> to = recordedFolder(move.toPath, move.to, why);
    if (!to) {
        result.keepFrom = true;
        result.said = QStringLiteral("A run killed part-way was moving ") + quotedPath(target)
                      + QStringLiteral(" into place: the earlier and the new release") + staysIn
                      + QStringLiteral(", as the release folder cannot be reached: ") + why + u'.';
        return result;
    }
    const std::optional<HeldFolder::Identity> inPlace = identityAt(*to, move.name);
    if (inPlace == move.replacement) {
        if (earlierName.isEmpty())
            return result;
        const Expected<QString> trashed = trashFrom(*from, earlierName, target, move.name);
        if (trashed) {
            result.said = QStringLiteral("A run killed part-way left the release that ") + quotedPath(target)
                          + QStringLiteral(" replaced in ") + quotedPath(move.fromPath) + QStringLiteral(": it went to the Trash, at ")
                          + quotedPath(*trashed) + u'.';
        } else {
            result.keepFrom = true;
            result.said = QStringLiteral("A run killed part-way left the release that ") + quotedPath(target)
                          + QStringLiteral(" replaced in ") + quotedPath(move.fromPath)
                          + QStringLiteral(": it stays there, as it could not go to the Trash: ") + trashed.error();
        }
        return result;
    }
    if (inPlace == move.earlier)
        return result;   // nothing was moved: the run's copy goes with its folder
    if (inPlace) {
        result.keepFrom = true;
        result.said = QStringLiteral("A run killed part-way was moving ") + quotedPath(target)
                      + QStringLiteral(" into place, and something else stands there now: the earlier and the new release")
                      + staysIn + u'.';
        return result;
    }
    // Nothing in place: the earlier release goes back, or the new one in.
    const bool back = !earlierName.isEmpty();
    if (renameFree(*from, back ? earlierName : move.name, *to, move.name, why)) {
        result.said = QStringLiteral("A run killed part-way left ") + quotedPath(target) + QStringLiteral(" without its release: ")
                      + (back ? QStringLiteral("the earlier release was put back from ")
                              : QStringLiteral("the new release was put in from "))
                      + quotedPath(move.fromPath) + u'.';
        // The new copy still waiting beside it goes with the run's folder.
        return result;
    }
    result.keepFrom = true;
    result.said = QStringLiteral("A run killed part-way left ") + quotedPath(target) + QStringLiteral(" without its release: ")
                  + QStringLiteral("the earlier and the new release") + staysIn + QStringLiteral(", as neither could be put in place: ")
                  + why + u'.';
    return result;
}

} // namespace kx::system
