// The zip archive of a processed application (or of a staging folder holding
// it with extra items), made by ditto in a temporary folder beside its
// destination; and the import of items signed beside a single executable.
#include "app/progress/jobs/workplace.h"

#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/PathTexts.h"

#include "platform/system/HeldFolder.h"

#include <QDir>

namespace workplace {

using namespace packing;

namespace {

// A relative path that stays inside the folder it is joined to and names
// something below it; anything else could reach outside the application's
// folder or pull that whole folder into the staging folder.
bool isUsableRelativePath(const QString& text)
{
    // An absolute path is refused outright, an empty text would name the joined folder itself, and
    // a null character could cut the path short wherever it is read as a C string.
    if (text.isEmpty() || text.startsWith(u'/') || text.contains(QChar(u'\0')))
        return false;
    // Dots are resolved first, so "a/../../b" becomes "../b" and is refused, while "a/../b"
    // becomes "b" and passes. A name such as "..b" passes too, since the prefix tested includes
    // the slash.
    const QString cleaned = QDir::cleanPath(text);
    return cleaned != QLatin1String(".") && cleaned != QLatin1String("..")
           && !cleaned.startsWith(QLatin1String("../"));
}

} // namespace

// Settles the temporary target, then the source, and hands the finished argument list to
// startCommand. Each failure returns before that call.
void packingEmployee::makeZipFileStart()
{
    const auto record = item;
    record->incrementTask();
    if (!prepareDestination())
        return;
    currentJob = makingZip;
    QStringList arguments{QStringLiteral("-ck"), QStringLiteral("--sequesterRsrc"), QStringLiteral("--keepParent"),
                          QStringLiteral("--noqtn")};
    // These are positions in the list above, so they have to be kept in step when a word is added
    // or moved.
    QList<int> options{0, 1, 2, 3};
    tempFile = kx::FileItem();
    QString error;
    const kx::FileItem folder = stageArchive(error);
    if (folder.isNull()) {
        failStart(-3000, kArchivesHelp, QStringLiteral("Unable to create a temporary location"), QString(),
                  QStringLiteral("workplace.packingEmployee.makeZipFileStart"));
        return;
    }
    tempFile = folder.child(record->file.name());
    if (!record->forcedArchitecture.trimmed().isEmpty()) {
        // The index is taken before the append: with four words in place it is 4 and names --arch,
        // while the architecture at 5 is quoted like other arguments.
        options.append(int(arguments.size()));
        arguments << QStringLiteral("--arch") << record->forcedArchitecture;
    }
    const kx::FileItem application = record->sourceFile->file;
    kx::FileItem source = application;
    // Extra items from either list mean that the staging folder is zipped in place of the
    // application, and --keepParent then puts that folder's name at the top of the archive.
    if (!record->additionalItems.isEmpty() || !record->additionalItemsFromCodesign.isEmpty()) {
        QString reason;
        if (!record->additionalItemsPrepareFolder(reason)) {
            record->printMessage(QStringLiteral("⚠️ Error preparing to Zip:   \"") + reason + QStringLiteral("\"."));
            failStart(-45, kArchivesHelp, QStringLiteral("Failed to create archive - ") + reason,
                      record->additionalItemsFolder.nativePath(),
                      QStringLiteral("workplace.packingEmployee.makeZipFileStart"));
            return;
        }
        // Has to follow additionalItemsPrepareFolder, as the links are placed in the folder it
        // prepares.
        if (!record->additionalItemsFromCodesign.isEmpty())
            importItemsFromCodeSign();
        source = record->additionalItemsFolder;
    }
    arguments << source.nativePath() << tempFile.nativePath();
    record->printMessage(QStringLiteral("Making Zip Archive of \"") + application.name() + QStringLiteral("\" at \"")
                         + Tarnkit::shortpath(tempFile.nativePath()) + QStringLiteral("\"."));
    startCommand(QStringLiteral("/usr/bin/ditto"), arguments, {options});
}

// Looks up each listed path relative to the application's parent folder and hard-links it into the
// staging folder. A bad entry is reported and passed over, so the archive is still made from the
// rest.
void packingEmployee::importItemsFromCodeSign()
{
    const auto record = item;
    const QString base = record->sourceFile->file.parent().nativePath() + u'/';
    const auto problem = [&](const QString& text) {
        record->printMessage(QStringLiteral("⚠️ Error preparing archive: ") + text);
    };
    for (const QString& text : record->additionalItemsFromCodesign) {
        const QString path = base + text;
        // The test takes the listed text alone, since the joined path is absolute and would hide a
        // leading slash or an empty text.
        if (!isUsableRelativePath(text)) {
            problem(QStringLiteral("Invalid path \"") + path + QStringLiteral("\"."));
            continue;
        }
        const kx::FileItem entry(path);
        if (!entry.exists()) {
            problem(QStringLiteral("doesn't exist \"") + path + QStringLiteral("\"."));
            continue;
        }
        // Folders in the listed path are dropped: "Helpers/tool" is linked as "tool", directly in
        // the staging folder.
        const kx::FileItem target = record->additionalItemsFolder.child(entry.name());
        // Beneath the working folder held since its making.
        QString error;
        if (!record->additionalItemsWorking) {
            problem(QStringLiteral("Can't make hardlink at \"") + target.nativePath() + QStringLiteral("\"."));
            continue;
        }
        const kx::system::HeldFolder& into = *record->additionalItemsWorking;
        // A true result from removeItemIn is taken as failure. The link is tried even then, so one
        // entry can report two problems.
        if (into.kindOf(target.name()) != 0 && Tarnkit::removeItemIn(into, target.name()))
            problem(QStringLiteral("Can't replace \"") + path + QStringLiteral("\"."));
        if (!Tarnkit::createHardLinkIn(into, target.name(), entry, error))
            problem(QStringLiteral("Can't make hardlink at \"") + target.nativePath() + QStringLiteral("\" pointing to \"")
                    + path + QStringLiteral("\"."));
    }
}

} // namespace workplace
