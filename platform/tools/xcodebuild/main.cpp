// xcodebuild -license check: whether the emulated Mac has Xcode and its licence
// has been agreed to; xcodebuild -version: the selected Xcode's version and
// build, from its Contents/version.plist. Xcode is "$KX_ROOT/Applications/Xcode.app"; the agreement
// is the key "IDEXcodeVersionForAgreedToGMLicense" in
// "$KX_ROOT/Library/Preferences/com.apple.dt.Xcode.plist", where macOS keeps it.
#include "platform/tools/common/DeveloperDirectory.h"
#include "platform/tools/common/SystemTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kx::tools;

namespace {

constexpr int kLicenceNotAgreed = 69; // EX_UNAVAILABLE
constexpr int kUsageStatus = 64;      // EX_USAGE

QString rootPath(const QString& path)
{
    const QString root = qEnvironmentVariable("KX_ROOT", QStringLiteral("/"));
    return QDir::cleanPath(root + '/' + path);
}

bool licenceAgreed()
{
    QFile preferences(rootPath(QStringLiteral("Library/Preferences/com.apple.dt.Xcode.plist")));
    return preferences.open(QIODevice::ReadOnly)
        && preferences.readAll().contains("IDEXcodeVersionForAgreedToGMLicense");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const DeveloperDirectory developer = activeDeveloperDirectory();
    if (!developer.isXcode() || developer.broken) {
        writeErr(QStringLiteral("xcode-select: error: tool 'xcodebuild' requires Xcode, but active developer directory "
                                "'%1' is a command line tools instance\n").arg(developer.path));
        return 1;
    }
    if (arguments == QStringList{QStringLiteral("-version")}) {
        writeOut((QStringLiteral("Xcode ") + developer.xcodeVersion() + QStringLiteral("\nBuild version ")
                  + developer.xcodeVersionValue(QStringLiteral("ProductBuildVersion")) + QLatin1Char('\n'))
                     .toUtf8());
        return 0;
    }
    if (arguments != QStringList{QStringLiteral("-license"), QStringLiteral("check")}) {
        writeErr(QStringLiteral("xcodebuild: error: invalid option '%1'\n")
                     .arg(arguments.isEmpty() ? QString() : arguments.join(' ')));
        return kUsageStatus;
    }
    if (!licenceAgreed()) {
        writeErr(QByteArray("You have not agreed to the Xcode license agreements. Please run 'sudo xcodebuild -license' "
                            "from within a Terminal window to review and agree to the Xcode and Apple SDKs license.\n"));
        return kLicenceNotAgreed;
    }
    return 0;
}
