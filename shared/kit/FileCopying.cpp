// Copies and zip archives by ditto, run directly with an argument list. The
// paths go last and are absolute, so a name that starts with a dash is never
// read as an option.
#include "shared/kit/FileOperations.h"

#include "shared/kit/FileNames.h"

#include "platform/core/Shell.h"

namespace Tarnkit {

namespace {

const QString kDitto = QStringLiteral("/usr/bin/ditto");

} // namespace

bool copyFolderitemTo(const kx::FileItem& source, const kx::FileItem& destination, const QString& options,
                      QString& error)
{
    requireItem(source, "Tarnkit.copyFolderitemTo");
    requireItem(destination, "Tarnkit.copyFolderitemTo");
    QStringList arguments = options.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << source.nativePath() << destination.nativePath();
    const kx::ShellResult ditto = kx::Shell().run(kDitto, arguments);
    if (ditto.exitCode == 0)
        return true;
    error = ditto.output;
    return false;
}

bool zipTo(const kx::FileItem& source, const kx::FileItem& zipFile, QString& error, const QString& password)
{
    requireItem(source, "Tarnkit.zipTo");
    requireItem(zipFile, "Tarnkit.zipTo");
    // The zip tool's password option puts the password on a command line that
    // every user of the machine can read, and its encryption is weak; no
    // caller needs it.
    if (!password.isEmpty()) {
        error = QStringLiteral("Password-protected zip archives are not supported");
        return false;
    }
    QStringList arguments = {QStringLiteral("-ck"), QStringLiteral("--sequesterRsrc")};
    if (source.isFolder())
        arguments << QStringLiteral("--keepParent");
    arguments << source.nativePath() << zipFile.nativePath();
    const kx::ShellResult ditto = kx::Shell().run(kDitto, arguments);
    error = ditto.output;
    return ditto.exitCode == 0;
}

} // namespace Tarnkit
