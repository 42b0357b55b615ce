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

#include "platform/core/CLocale.h"
#include "platform/tools/common/SystemTool.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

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

// The ACL of a link is its target's; inside a tree links are passed over, as -R does.
bool removeAcl(const QString& path)
{
    const QByteArray file = path.toLocal8Bit();
    for (const char* name : {"system.posix_acl_access", "system.posix_acl_default"}) {
        if (::removexattr(file.constData(), name) != 0 && errno != ENODATA && errno != ENOTSUP) {
            writeErr(QStringLiteral("chmod: Failed to clear ACL on file %1: %2\n")
                         .arg(path, kx::systemErrorText(errno)));
            return false;
        }
    }
    return true;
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
        if (!removeAcl(file))
            status = 1;
        if (!recursive || !S_ISDIR(info.st_mode))
            continue;
        QDirIterator it(file, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            if (!QFileInfo(entry).isSymLink() && !removeAcl(entry))
                status = 1;
        }
    }
    return status;
}

// Like the system's chmod: it follows a link to what it names, and a failed
// item does not stop the others.
int setOctalMode(mode_t mode, const QStringList& files)
{
    int status = 0;
    for (const QString& file : files) {
        if (::chmod(QFile::encodeName(file).constData(), mode) == 0)
            continue;
        const int error = errno;
        const QString reason = kx::systemErrorText(error);
        writeErr(error == ENOENT ? QStringLiteral("chmod: %1: %2\n").arg(file, reason)
                                 : QStringLiteral("chmod: Unable to change file mode on %1: %2\n").arg(file, reason));
        status = 1;
    }
    return status;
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
