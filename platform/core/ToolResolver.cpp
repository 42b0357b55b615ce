/*
 * Maps a tool name to a program, trying the toolbox before the machine. resolve() and
 * childEnvironment() share toolboxSearchFolders(), so bare names are looked up in the same order
 * here and in child processes. The folders are worked out on each call, so a change to KX_TOOLBOX
 * takes effect at once.
 */
#include "platform/core/ToolResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kx::tools {

namespace {

bool isProgram(const QString& path)
{
    const QFileInfo info(path);
    // Folders usually carry the execute bit too, so isFile() is needed to rule them out.
    return info.isFile() && info.isExecutable();
}

QString runningProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // applicationDirPath() needs an application object. Without one, the /proc link is resolved
    // and its last part cut: /b/bin/app gives /b/bin.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

} // namespace

QString toolboxFolder()
{
    const QString configured = qEnvironmentVariable("KX_TOOLBOX");
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    return QDir::cleanPath(runningProgramFolder() + QStringLiteral("/../toolbox"));
}

QStringList toolboxSearchFolders()
{
    const QString toolbox = toolboxFolder();
    return {toolbox + QStringLiteral("/usr/bin"), toolbox + QStringLiteral("/bin"),
            toolbox + QStringLiteral("/usr/sbin")};
}

QString resolve(const QString& tool)
{
    if (tool.startsWith('/')) {
        const QString standIn = toolboxFolder() + QDir::cleanPath(tool);
        return isProgram(standIn) ? standIn : tool;
    }
    if (tool.contains('/'))
        return tool; // relative paths are the caller's own programs
    for (const QString& folder : toolboxSearchFolders()) {
        const QString candidate = folder + '/' + tool;
        if (isProgram(candidate))
            return candidate;
    }
    const QString onPath = QStandardPaths::findExecutable(tool);
    return onPath.isEmpty() ? tool : onPath;
}

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList path = toolboxSearchFolders();
    const QString current = environment.value(QStringLiteral("PATH"));
    // An empty entry in PATH means the current folder, so an empty PATH isn't appended.
    if (!current.isEmpty())
        path << current;
    environment.insert(QStringLiteral("PATH"), path.join(':'));
    return environment;
}

} // namespace kx::tools
