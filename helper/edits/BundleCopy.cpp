/*
 * Runs ditto as a child process to copy one item and reports the outcome through the return value,
 * the session log and errorText. The short form hands over to the long one with the destination
 * also as the place shown, so the checks and the copy exist once.
 */
#include "helper/edits/BundleCopy.h"

#include "helper/edits/EditSupport.h"

#include "shared/kit/FileNames.h"

#include "platform/core/Shell.h"

#include <QStringList>

namespace kxhelper::edits {

namespace {
const QString kDitto = QStringLiteral("/usr/bin/ditto");
}

bool copyfolderitem(const EditRun& run, const kx::FileItem& source, const kx::FileItem& destination,
                    const QString& arguments, QString& errorText)
{
    return copyfolderitem(run, source, destination, destination, arguments, errorText);
}

bool copyfolderitem(const EditRun& run, const kx::FileItem& source, const kx::FileItem& destination,
                    const kx::FileItem& shownAs, const QString& arguments, QString& errorText)
{
    Tarnkit::requireItem(source, "App.copyfolderitem");
    Tarnkit::requireItem(destination, "App.copyfolderitem");

    // This text is for the log alone, hence the shell-escaped paths; ditto itself gets the native
    // ones below.
    QString commandText = kDitto + QLatin1Char(' ');
    if (!arguments.isEmpty())
        commandText += arguments + QLatin1Char(' ');
    commandText += source.shellPath() + QLatin1Char(' ') + destination.shellPath();
    if (run.listCodeSigning)
        run.printMessage(QStringLiteral("Copy Args"), commandText);

    // The options are split at spaces without regard to quotes, so an option value cannot contain
    // one; doubled spaces leave no empty word that ditto would take for a path.
    QStringList words = arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words << source.nativePath() << destination.nativePath();
    const kx::ShellResult ditto = kx::Shell().run(kDitto, words);
    if (ditto.exitCode != 0) {
        errorText = ditto.output;
        return false;
    }
    const QString bundlePath = run.appToProcess ? run.appToProcess->file().nativePath() : QString();
    run.printMessage(QStringLiteral("Copy"), quoted(source.name()) + QStringLiteral(" -> ")
                                                 + quoted(removeFirstText(shownAs.nativePath(), bundlePath))
                                                 + QLatin1Char('.'));
    return true;
}

} // namespace kxhelper::edits
