// The installer package of a processed application, made by productbuild in
// a temporary folder beside its destination, from a copy thinned to one
// architecture when the job asks for one.
#include "app/progress/jobs/workplace.h"

#include "shared/bundle/XcodeToolVersion.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/Shell.h"
#include "platform/system/HeldMove.h"

namespace workplace {

using namespace packing;

void packingEmployee::makePKGFileStart()
{
    const auto record = item;
    record->incrementTask();
    if (!prepareDestination())
        return;
    currentJob = makingPKG;
    tempFile = kx::FileItem();
    QString error;
    const kx::FileItem folder = stageArchive(error);
    if (folder.isNull()) {
        failStart(-3000, kArchivesHelp, QStringLiteral("Unable to create a temporary location"), QString(),
                  QStringLiteral("workplace.packingEmployee.makePKGFileStart"));
        return;
    }
    tempFile = folder.child(record->file.name());
    const QString version = Xcodecheck::toolVersion(kx::FileItem(QStringLiteral("/usr/bin/productbuild")));

    kx::FileItem application = record->sourceFile->file;
    const QString architecture = record->forcedArchitecture;
    if (!architecture.trimmed().isEmpty()) {
        // The copy lies in the temporary folder and is removed as soon as
        // productbuild has ended.
        const kx::FileItem thinned = folder.child(application.name());
        kx::Shell thinning;
        thinning.setOutput(kx::Shell::Output::Merged);
        const QStringList words{QStringLiteral("--arch"), architecture, application.nativePath(), thinned.nativePath()};
        thinning.setCommandText(commandLine(QStringLiteral("/usr/bin/ditto"), words, {{0}}));
        const kx::ShellResult thinRun = thinning.run(QStringLiteral("/usr/bin/ditto"), words);
        if (thinRun.exitCode == 0) {
            application = thinned;
            m_thinnedCopy = thinned;
        } else {
            // A partial copy is of no use to anyone.
            kx::system::discardBeneath(*m_archiveStaging, thinned.name(), false);
            record->printMessage(QStringLiteral("There was a problem trimming ") + application.name()
                                 + QStringLiteral(" architecture to ") + architecture + QStringLiteral("; \"")
                                 + thinRun.output + thinRun.errorOutput + QStringLiteral("\"."));
        }
    }

    QStringList arguments{QStringLiteral("--component"), application.nativePath(), QStringLiteral("/Applications")};
    CommandWords words{{0, 2}};
    const QString where = Tarnkit::shortpath(tempFile.nativePath());
    const QString identity = record->signingIdentifier;
    if (identity.trimmed().isEmpty()) {
        record->printMessage(QStringLiteral("Making PKG Archive of \"") + application.name() + QStringLiteral("\" at \"")
                             + where + QStringLiteral("\". With identity \"") + identity
                             + QStringLiteral("\" and version ") + version + QStringLiteral(" of productbuild."));
    } else {
        words.options.append(int(arguments.size()));
        words.identity = int(arguments.size()) + 1;
        arguments << QStringLiteral("--sign") << identity;
        record->printMessage(QStringLiteral("Making Signed PKG of \"") + application.name() + QStringLiteral("\" at \"")
                             + where + QStringLiteral("\".\nWith identity \"") + identity
                             + QStringLiteral("\" and version ") + version + QStringLiteral(" of productbuild."));
    }
    arguments << tempFile.nativePath();
    startCommand(QStringLiteral("/usr/bin/productbuild"), arguments, words);
}

void packingEmployee::removeThinnedCopy()
{
    if (m_thinnedCopy.isNull())
        return;
    // Beneath the staging folder the copy was made in, held since; a staging
    // folder already let go of takes the copy with it.
    if (m_archiveStaging)
        kx::system::discardBeneath(*m_archiveStaging, m_thinnedCopy.name(), false);
    m_thinnedCopy = kx::FileItem();
}

} // namespace workplace
