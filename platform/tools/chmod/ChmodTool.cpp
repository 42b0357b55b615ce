// chmod: macOS's -N removes access-control lists, which Linux keeps as POSIX ACLs
// in the "system.posix_acl_access" and "system.posix_acl_default" attributes.
// An octal mode on a list of files is set here, file by file, in the
// platform's words; every other request (symbolic modes, -R) is carried out
// by this machine's chmod, its complaints put in the platform's words. The
// permission reset sends thousands of files in batches of octal modes, and a
// second process per batch only repeated the same system call.
//
//   chmod [-R] -N <file>...
//   chmod [-R] <mode> <file>...
#include "platform/tools/chmod/ChmodTool.h"

#include "platform/core/AtOnce.h"
#include "platform/core/CLocale.h"
#include "platform/core/LeafLookup.h"
#include "platform/tools/common/AttributeClearing.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/common/TreeWalk.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace kx::tools;

namespace {

constexpr const char* kUsage =
    "usage:\tchmod [-fhv] [-R [-H | -L | -P]] [-a | +a | =a  [i][# [ n]]] mode|entry file ...\n"
    "\tchmod [-fhv] [-R [-H | -L | -P]] [-E | -C | -N | -i | -I] file ...\n";

int usage()
{
    writeErr(QByteArray(kUsage));
    return 1;
}

// The ACL of a link is its target's; inside a tree links are passed over, as
// -R does. Only an ACL the item holds is removed. The message of a failure is
// written, or kept in `message` when one is given.
bool removeAcl(const QString& path, bool follow, QString* message = nullptr)
{
    const QString text =
        removeAcls(path, kx::xattr::storedNames(path, follow ? kx::xattr::Links::Follow : kx::xattr::Links::NoFollow));
    if (text.isEmpty())
        return true;
    if (message)
        *message = text;
    else
        writeErr(text);
    return false;
}

// The items' messages in the items' order, as when they are dealt with in
// turn (an empty one for an item that went well); 1 when there was any.
int writeInOrder(const std::vector<QString>& messages)
{
    int status = 0;
    for (const QString& message : messages) {
        if (message.isEmpty())
            continue;
        writeErr(message);
        status = 1;
    }
    return status;
}

// Several items at once, their messages written in order after. `work`
// answers an item's message, empty when it went well.
int eachAtOnceInOrder(qsizetype count, const std::function<QString(qsizetype)>& work)
{
    std::vector<QString> messages(static_cast<std::size_t>(count));
    kx::forEachAtOnce(count, [&](qsizetype i) { messages[size_t(i)] = work(i); });
    return writeInOrder(messages);
}

int clearAcls(const QStringList& files, bool recursive)
{
    int status = 0;
    for (const QString& file : files) {
        struct stat info {};
        if (::stat(file.toLocal8Bit().constData(), &info) != 0) {
            writeErr(QStringLiteral("chmod: %1: %2\n").arg(file, kx::systemErrorText(errno)));
            status = 1;
            continue;
        }
        if (!removeAcl(file, true))
            status = 1;
        if (!recursive || !S_ISDIR(info.st_mode))
            continue;
        QStringList entries;
        walkTree(file, [&](const QString& entry, TreeItemKind kind) {
            if (kind != TreeItemKind::Link)
                entries.append(entry);
        });
        if (eachAtOnceInOrder(entries.size(), [&](qsizetype i) {
                QString message;
                removeAcl(entries[i], false, &message);
                return message;
            }) != 0)
            status = 1;
    }
    return status;
}

// Like the system's chmod: it follows a link to what it names, and a failed
// item does not stop the others. An item that has the mode already is left
// as it is: the permission reset hands over whole bundles of such items, and
// a change that changes nothing still rewrites each item's record on disk.
// Runs of neighbouring items are taken a few at once, each item looked at
// from its folder; one that fails that way is tried again by its whole path,
// whose failure is the one reported.
int setOctalMode(mode_t mode, const QStringList& files)
{
    constexpr qsizetype kRun = 64;
    std::vector<QString> messages(static_cast<std::size_t>(files.size()));
    kx::forEachAtOnce((files.size() + kRun - 1) / kRun, [&](qsizetype run) {
        kx::LeafLookup lookup;
        QByteArray leaf;
        const qsizetype end = std::min(files.size(), (run + 1) * kRun);
        for (qsizetype i = run * kRun; i < end; ++i) {
            const QByteArray native = QFile::encodeName(files[i]);
            const int folder = lookup.folderOf(native, leaf);
            if (folder >= 0) {
                struct stat info {};
                if (::fstatat(folder, leaf.constData(), &info, 0) == 0
                    && ((info.st_mode & 07777) == mode || ::fchmodat(folder, leaf.constData(), mode, 0) == 0))
                    continue;
            }
            struct stat info {};
            if (::stat(native.constData(), &info) == 0 && (info.st_mode & 07777) == mode)
                continue;
            if (::chmod(native.constData(), mode) == 0)
                continue;
            const int error = errno;
            const QString reason = kx::systemErrorText(error);
            messages[size_t(i)] = error == ENOENT ? QStringLiteral("chmod: %1: %2\n").arg(files[i], reason)
                                                  : QStringLiteral("chmod: Unable to change file mode on %1: %2\n")
                                                        .arg(files[i], reason);
        }
    });
    return writeInOrder(messages);
}

// GNU wording → the platform's ("chmod: <file>: <reason>").
QByteArray inPlatformWords(const QByteArray& errors)
{
    QString text = QString::fromLocal8Bit(errors);
    static const QRegularExpression cannotAccess(QStringLiteral("^(?:/usr/bin/)?chmod: cannot access '(.*)': (.*)$"),
                                                 QRegularExpression::MultilineOption);
    static const QRegularExpression changing(QStringLiteral("^(?:/usr/bin/)?chmod: changing permissions of '(.*)': (.*)$"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression dangling(QStringLiteral("^(?:/usr/bin/)?chmod: cannot operate on dangling symlink '(.*)'$"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression invalidMode(QStringLiteral("^(?:/usr/bin/)?chmod: invalid mode: '(.*)'$"),
                                                QRegularExpression::MultilineOption);
    text.replace(cannotAccess, QStringLiteral("chmod: \\1: \\2"));
    text.replace(changing, QStringLiteral("chmod: Unable to change file mode on \\1: \\2"));
    text.replace(dangling, QStringLiteral("chmod: \\1: No such file or directory"));
    text.replace(invalidMode, QStringLiteral("chmod: Invalid file mode: \\1"));
    text.remove(QRegularExpression(QStringLiteral("^Try '(?:/usr/bin/)?chmod --help' for more information.\\n?"),
                                   QRegularExpression::MultilineOption));
    return text.toLocal8Bit();
}

} // namespace

namespace kx::tools {

int chmodTool(const QStringList& arguments)
{
    bool recursive = false;
    bool clearAcl = false;
    int i = 0;
    for (; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            ++i;
            break;
        }
        // A symbolic mode such as "-w" is a mode, not an option.
        static const QRegularExpression options(QStringLiteral("^-[RN]+$"));
        if (!options.match(argument).hasMatch()) {
            if (argument.startsWith('-') && argument.size() > 1
                && !QRegularExpression(QStringLiteral("^-[rwxXstugo]+$")).match(argument).hasMatch()) {
                writeErr(QStringLiteral("chmod: illegal option -- %1\n").arg(argument.mid(1, 1)));
                return usage();
            }
            break;
        }
        recursive = recursive || argument.contains('R');
        clearAcl = clearAcl || argument.contains('N');
    }
    QStringList rest = arguments.mid(i);
    if (clearAcl) {
        if (rest.isEmpty())
            return usage();
        return clearAcls(rest, recursive);
    }
    if (rest.size() < 2)
        return usage();
    static const QRegularExpression octal(QStringLiteral("^[0-7]{1,4}$"));
    if (!recursive && octal.match(rest.first()).hasMatch())
        return setOctalMode(mode_t(rest.first().toUInt(nullptr, 8)), rest.mid(1));
    QStringList delegated;
    if (recursive)
        delegated << QStringLiteral("-R");
    delegated << QStringLiteral("--") << rest;
    const SystemToolRun run = runSystemTool(QString::fromLatin1(kSystemChmod), delegated);
    writeOut(run.out);
    writeErr(inPlatformWords(run.err));
    return run.started ? run.exitCode : 1;
}

} // namespace kx::tools
