// installer: installs a flat installer package on a volume of the emulated Mac.
//
//   installer [-store] -pkg <package> -target <volume>
//
// The volume "/" is the emulated root; "/Volumes/<name>" one below it. See
// PackageInstall.h for what is installed where and what is refused. Without
// an emulated root (KX_ROOT unset) "/" would be this machine's own root: the
// installer refuses to install there. The wordings are believed
// (BelievedTexts.h).
#include "platform/system/StandardFolders.h"
#include "platform/tools/common/HostRoot.h"
#include "platform/tools/disks/RamDisks.h"
#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/Interruption.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/tools/installer/PackageInstall.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstdlib>

using namespace kx::tools;
namespace believed = kx::tools::believed;

namespace {

int failed(const QString& reason)
{
    writeErr(QString::fromLatin1(believed::kInstallerError).arg(reason));
    return 1;
}

// A path with every link resolved; empty when it cannot be.
QString resolved(const QString& path)
{
    char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return {};
    const QString result = QFile::decodeName(real);
    ::free(real);
    return result;
}

bool within(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// The folder the installer writes into for the Mac volume `target`, with its
// links resolved: it must lie in the emulated Mac, or on one of this user's
// disks mounted there. A link that leads anywhere else is refused, so no
// target reaches a folder of this machine outside the emulated root.
kx::Expected<QString> targetVolume(const QString& target)
{
    // A volume link whose disk is gone is removed, never followed.
    kx::tools::disks::removeStaleVolumeLinks();
    const QString folder = resolved(kx::system::folders::systemPath(target));
    if (folder.isEmpty())
        return kx::unexpected(QStringLiteral("The target volume %1 does not exist.").arg(target));
    const QString root = resolved(kx::system::folders::systemRoot());
    if (!root.isEmpty() && within(folder, root))
        return folder;
    if (const auto disk = kx::tools::disks::find(target)) {
        const QString contents = resolved(disk->contents());
        if (!contents.isEmpty() && within(folder, contents))
            return folder;
    }
    return kx::unexpected(QStringLiteral("The target volume %1 lies outside the emulated Mac (KX_ROOT): it leads to "
                                         "%2, and the installer installs only inside it.")
                              .arg(target, folder));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QString package;
    QString target;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (option == QLatin1String("-store") || option == QLatin1String("-verbose"))
            continue;
        if ((option == QLatin1String("-pkg") || option == QLatin1String("-package")) && i + 1 < arguments.size()) {
            package = arguments[++i];
            continue;
        }
        if ((option == QLatin1String("-target") || option == QLatin1String("-tgt")) && i + 1 < arguments.size()) {
            target = arguments[++i];
            continue;
        }
        writeErr(QByteArray(believed::kInstallerUsage));
        return 1;
    }
    if (package.isEmpty() || target.isEmpty()) {
        writeErr(QByteArray(believed::kInstallerUsage));
        return 1;
    }
    if (!target.startsWith(u'/'))
        return failed(QStringLiteral("The target volume %1 does not exist.").arg(target));
    // A KX_ROOT of "/" or a link to it is this machine's root as much as none.
    if (kx::tools::emulatedRootIsHostRoot())
        return failed(QStringLiteral("No emulated Mac is set: KX_ROOT names no folder other than this machine's own "
                                     "root, and the installer never installs there. Set KX_ROOT to the emulated "
                                     "Mac's root folder."));
    const auto volume = targetVolume(target);
    if (!volume)
        return failed(volume.error());
    // Ctrl-C, SIGTERM and a closed terminal stop an installation where it
    // stands, its staging folder removed and the volume as it was (a merge
    // begun ends first); the run then ends by that signal, as the caller expects.
    const volatile std::sig_atomic_t* interrupted = noteInterruptions();
    const auto installed = installer::installPackage(package, *volume, interrupted);
    if (!installed && *interrupted)
        endByInterruption();
    if (!installed)
        return failed(installed.error());
    QString text = QString::fromLatin1(believed::kInstallerPackageName).arg(installed->title);
    text += QString::fromLatin1(believed::kInstallerBasePath).arg(target);
    text += QString::fromLatin1(believed::kInstallerSuccessful);
    writeOut(text.toUtf8());
    return 0;
}
