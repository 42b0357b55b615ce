#include "app/controls/small/TWRAMVolume.h"

#include "platform/core/Shell.h"
#include "platform/core/SystemLog.h"
#include "platform/system/StandardFolders.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString kHdiutil = QStringLiteral("/usr/bin/hdiutil");
const QString kDiskutil = QStringLiteral("/usr/sbin/diskutil");

kx::ShellResult runTool(const QString& tool, const QStringList& arguments)
{
    return kx::Shell().run(tool, arguments);
}

QString failure(const kx::ShellResult& result)
{
    return QStringLiteral("unable to create the RAM Disk error: ") + QString::number(result.exitCode) + u' ' + result.output;
}

QString mountPointOf(const QString& name)
{
    return kx::system::folders::systemPath(QStringLiteral("/Volumes/") + name);
}

} // namespace

std::shared_ptr<TWRAMVolume> TWRAMVolume::create(const QString& name, qint64 size, bool hidden, QString& error)
{
    if (name.trimmed().isEmpty()) {
        error = QStringLiteral("Name cannot be blank");
        return nullptr;
    }
    if (size == 0) {
        error = QStringLiteral("Size cannot be zero");
        return nullptr;
    }
    // A volume already mounted under this name would take this one's place in
    // every lookup by name: the new volume would be mounted elsewhere, and
    // destroying this object would unmount and detach the other one.
    struct stat taken {};
    if (::lstat(QFile::encodeName(mountPointOf(name)).constData(), &taken) == 0) {
        error = QStringLiteral("unable to create the RAM Disk error: /Volumes/%1 is already in use").arg(name);
        return nullptr;
    }

    const QString sectors = QString::number(size << 11);
    QStringList attach{QStringLiteral("attach"), QStringLiteral("-nomount")};
    if (hidden)
        attach << QStringLiteral("-nobrowse");
    attach << QStringLiteral("-noverify") << QStringLiteral("-noautofsck") << QStringLiteral("-noautoopen")
           << QStringLiteral("ram://") + sectors;
    const kx::ShellResult attached = runTool(kHdiutil, attach);
    if (attached.exitCode != 0) {
        error = failure(attached);
        return nullptr;
    }
    // The device is the tool's line that names one: the tool may also say
    // which of its folders it keeps the disk in, on the same output.
    QString device = attached.output.trimmed();
    const QStringList lines = attached.output.split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->trimmed().startsWith(QLatin1String("/dev/"))) {
            device = line->trimmed();
            break;
        }

    const kx::ShellResult formatted = runTool(kDiskutil, {QStringLiteral("eraseVolume"), QStringLiteral("JHFS+"), name, device});
    if (formatted.exitCode != 0) {
        error = failure(formatted);
        // No object will ever detach it: without this the memory stays taken
        // until the machine restarts.
        const kx::ShellResult detached = runTool(kHdiutil, {QStringLiteral("detach"), device});
        if (detached.exitCode != 0)
            kx::SystemLog::write(QStringLiteral("TWRAMVolume.create failed to detach: ") + detached.output);
        return nullptr;
    }
    return std::shared_ptr<TWRAMVolume>(new TWRAMVolume(name, kx::FileItem(mountPointOf(name))));
}

TWRAMVolume::~TWRAMVolume()
{
    if (mname.isEmpty())
        return;

    const kx::ShellResult described = runTool(kDiskutil, {QStringLiteral("info"), mname});
    QStringList nodeLines;
    for (const QString& line : described.output.split(u'\n'))
        if (line.contains(QLatin1String("Node")))
            nodeLines << line;
    const QString nodeText = nodeLines.join(u'\n');
    if (described.exitCode != 0 || nodeLines.isEmpty())
        kx::SystemLog::write(QStringLiteral("TWRAMVolume.destructor failed to get driveID: ") + described.output);
    const QString device = nodeText.section(u':', 1, 1).trimmed();

    const kx::ShellResult unmounted = runTool(kDiskutil, {QStringLiteral("unmount"), mname});
    if (unmounted.exitCode != 0)
        kx::SystemLog::write(QStringLiteral("TWRAMVolume.destructor failed to unmount: ") + unmounted.output);

    const kx::ShellResult detached = runTool(kHdiutil, {QStringLiteral("detach"), device});
    if (detached.exitCode != 0)
        kx::SystemLog::write(QStringLiteral("TWRAMVolume.destructor failed to detach: ") + detached.output);
}
