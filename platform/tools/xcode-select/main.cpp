// xcode-select: prints and changes the active developer directory.
//   -p, --print-path        the active folder
//   -s, --switch <path>     selects a folder (the link in $KX_ROOT/var/db)
//   -r, --reset             back to the default
//   --install               asks for the command-line tools: the request is
//                           recorded in $KX_ROOT/var/db/xcode_select_install_requests
//                           (one line each), since nothing can be installed here
// The link and the record live in the emulated root: without one (KX_ROOT
// unset, or naming this machine's own root) the options that write refuse.
#include "platform/tools/common/HostRoot.h"
#include "platform/tools/common/BelievedTexts.h"
#include "platform/core/CLocale.h"
#include "platform/tools/common/DeveloperDirectory.h"
#include "platform/tools/common/SystemTool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace kx::tools;

namespace {

constexpr int kUsageStatus = 64;

int usage()
{
    writeErr(QByteArray("Usage: xcode-select [options]\n\n"
                        "Print or change the path to the active developer directory.\n\n"
                        "Options:\n"
                        "  -h, --help                  print this help message and exit\n"
                        "  -p, --print-path            print the path of the active developer directory\n"
                        "  -s <path>, --switch <path>  set the path for the active developer directory\n"
                        "  --install                   open a dialog for installation of the command line developer tools\n"
                        "  -r, --reset                 reset to the default command line tools path\n"));
    return kUsageStatus;
}

// Whether "/" of the emulated Mac is this machine's own root, whose /var/db
// is never written; says why when it is.
bool refusedOnTheHostRoot()
{
    if (!kx::tools::emulatedRootIsHostRoot())
        return false;
    writeErr(QByteArray("xcode-select: error: no emulated Mac is set: KX_ROOT names no folder other than this "
                        "machine's own root, whose /var/db is never changed. Set KX_ROOT to the emulated Mac's "
                        "root folder.\n"));
    return true;
}

int printPath()
{
    const DeveloperDirectory directory = activeDeveloperDirectory();
    if (directory.broken) {
        writeErr(QByteArray(believed::kXcodeSelectNoPath));
        return 2;
    }
    writeOut((directory.path + QLatin1Char('\n')).toLocal8Bit());
    return 0;
}

int switchTo(const QString& path)
{
    if (refusedOnTheHostRoot())
        return 1;
    QString target = QDir::cleanPath(path);
    if (!QFileInfo(emulatedPath(target)).isDir()) {
        writeErr(QString::fromLatin1(believed::kXcodeSelectInvalidPath).arg(path));
        return 1;
    }
    if (target.endsWith(QStringLiteral(".app")))
        target += QStringLiteral("/Contents/Developer");
    const QString link = xcodeSelectLinkPath();
    QDir().mkpath(QFileInfo(link).path());
    QFile::remove(link);
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0) {
        writeErr(QStringLiteral("xcode-select: error: unable to set the active developer directory: %1\n")
                     .arg(kx::systemErrorText(errno)));
        return 1;
    }
    return 0;
}

int install()
{
    if (refusedOnTheHostRoot())
        return 1;
    const QString clt = emulatedPath(QStringLiteral("/Library/Developer/CommandLineTools"));
    if (QFileInfo(clt + QStringLiteral("/usr/bin")).isDir()) {
        writeErr(QByteArray(believed::kXcodeSelectAlreadyInstalled));
        return 1;
    }
    const QString record = emulatedPath(QStringLiteral("/var/db/xcode_select_install_requests"));
    QDir().mkpath(QFileInfo(record).path());
    QFile file(record);
    if (file.open(QIODevice::Append))
        file.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + '\n');
    writeErr(QByteArray(believed::kXcodeSelectInstallRequested));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    const QString& option = arguments.first();
    if ((option == QStringLiteral("-p") || option == QStringLiteral("--print-path")) && arguments.size() == 1)
        return printPath();
    if ((option == QStringLiteral("-s") || option == QStringLiteral("--switch")) && arguments.size() == 2)
        return switchTo(arguments[1]);
    if ((option == QStringLiteral("-r") || option == QStringLiteral("--reset")) && arguments.size() == 1) {
        if (refusedOnTheHostRoot())
            return 1;
        QFile::remove(xcodeSelectLinkPath());
        return 0;
    }
    if (option == QStringLiteral("--install") && arguments.size() == 1)
        return install();
    if (option == QStringLiteral("-h") || option == QStringLiteral("--help")) {
        usage();
        return 0;
    }
    return usage();
}
