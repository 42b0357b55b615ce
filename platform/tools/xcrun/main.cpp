// xcrun: finds a developer tool of the active developer directory and runs it.
// `xcrun -find <tool>` prints the tool's path in the developer folder; `xcrun
// <tool> <arguments…>` replaces itself with the tool, so arguments,
// environment, standard streams and exit status pass through untouched.
//
// The developer folders of the emulated Mac hold no programs: every tool is
// the toolbox's stand-in (usr/bin first), and the developer folder only
// decides whether a tool is there at all (notarytool from Xcode 13 on,
// altool only inside Xcode).
#include "platform/core/ToolResolver.h"
#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/common/DeveloperDirectory.h"
#include "platform/tools/common/SystemTool.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <unistd.h>

#include <vector>

using namespace kx::tools;

namespace {

constexpr int kUsageStatus = 64;

// Tools every developer folder holds that nothing here runs on its own: -find
// names them; running one is refused as a missing program.
bool heldWithoutStandIn(const QString& name)
{
    return name == QStringLiteral("codesign_allocate");
}

// The stand-in for a tool, or empty when the developer folder has none.
QString findTool(const QString& name, const DeveloperDirectory& directory)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    if (name == QStringLiteral("notarytool") && directory.isXcode()) {
        const QString version = directory.xcodeVersion();
        if (!version.isEmpty() && compareVersions(version, QString::fromLatin1(believed::kNotarytoolFirstXcode)) < 0)
            return {};
    }
    if (name == QStringLiteral("altool") && !directory.isXcode())
        return {};
    if (name == QStringLiteral("iTMSTransporter")) {
        // Only Xcodes from 11 on hold it in their developer folder.
        const QString version = directory.isXcode() ? directory.xcodeVersion() : QString();
        if (version.isEmpty() || compareVersions(version, QString::fromLatin1(believed::kTransporterFirstXcode)) < 0)
            return {};
        const QString inside = kx::tools::emulatedPath(directory.path + QStringLiteral("/usr/bin/iTMSTransporter"));
        const QFileInfo info(inside);
        return info.isFile() && info.isExecutable() ? inside : QString();
    }
    for (const QString& folder : toolboxSearchFolders()) {
        const QString candidate = folder + QLatin1Char('/') + name;
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return {};
}

int unknownTool(const QString& name)
{
    writeErr(QString::fromLatin1(believed::kXcrunUnknownTool).arg(name));
    return believed::kXcrunUnknownToolStatus;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<QString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    if (arguments.empty()) {
        writeErr(QByteArray("Usage: xcrun [options] <tool name> ... arguments ...\n"));
        return kUsageStatus;
    }
    const DeveloperDirectory directory = activeDeveloperDirectory();
    if (directory.broken) {
        writeErr(QString::fromLatin1(believed::kXcrunInvalidDeveloperPath).arg(directory.path));
        return 1;
    }

    std::size_t index = 0;
    bool find = false;
    // Options before the tool's name; --sdk and --toolchain take a value that
    // changes nothing here.
    for (; index < arguments.size() && arguments[index].startsWith(QLatin1Char('-')); ++index) {
        const QString& option = arguments[index];
        if (option == QStringLiteral("-find") || option == QStringLiteral("--find") || option == QStringLiteral("-f")) {
            find = true;
        } else if (option == QStringLiteral("--sdk") || option == QStringLiteral("-sdk")
                   || option == QStringLiteral("--toolchain") || option == QStringLiteral("-toolchain")) {
            ++index;
        } else if (option == QStringLiteral("-r") || option == QStringLiteral("--run") || option == QStringLiteral("-l")
                   || option == QStringLiteral("--log") || option == QStringLiteral("-n")
                   || option == QStringLiteral("--no-cache") || option == QStringLiteral("-k")
                   || option == QStringLiteral("--kill-cache") || option == QStringLiteral("-v")
                   || option == QStringLiteral("--verbose")) {
        } else {
            writeErr(QStringLiteral("xcrun: error: unrecognized option: %1\n").arg(option));
            return kUsageStatus;
        }
    }
    if (index >= arguments.size()) {
        writeErr(QByteArray("xcrun: error: no tool name given\n"));
        return kUsageStatus;
    }
    const QString name = arguments[index];
    if (find && heldWithoutStandIn(name)) {
        writeOut((directory.path + QStringLiteral("/usr/bin/") + name + QLatin1Char('\n')).toLocal8Bit());
        return 0;
    }
    const QString program = findTool(name, directory);
    if (program.isEmpty())
        return unknownTool(name);
    if (find) {
        writeOut((directory.path + QStringLiteral("/usr/bin/") + name + QLatin1Char('\n')).toLocal8Bit());
        return 0;
    }

    // The tool takes this process's place: argv[0] is its name, the rest as given.
    std::vector<QByteArray> bytes;
    bytes.push_back(name.toLocal8Bit());
    for (int i = int(index) + 2; i < argc; ++i)
        bytes.push_back(QByteArray(argv[i]));
    std::vector<char*> list;
    for (QByteArray& argument : bytes)
        list.push_back(argument.data());
    list.push_back(nullptr);
    ::execv(QFile::encodeName(program).constData(), list.data());
    writeErr(QStringLiteral("xcrun: error: unable to exec Xcode native tool (%1)\n").arg(program));
    return 1;
}
