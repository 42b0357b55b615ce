// Required items of the bundle: present as the folder or file they must be,
// and named in the exact letter case the bundle needs. A volume that ignores
// letter case finds "macos" when asked for "MacOS", but code signing and the
// loader on a case-sensitive volume do not; the inventory keeps the name as
// it is on disk, so the lookup there tells.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/system/UniformTypes.h"

namespace {

const QString kValidate = QStringLiteral("kx4CheckingThread.validateFolderItem");

// What a required item is called in the messages: "folder", or the
// description of the type its name implies. A name without extension is an
// executable's, described as the system describes a Unix executable.
QString kindNoun(bool isFolder, const QString& expectedName)
{
    if (isFolder)
        return QStringLiteral("folder");
    const QString description = kx::system::uti::description(Tarnkit::UTIForExtension(expectedName));
    if (!description.isEmpty())
        return description;
    return kx::system::uti::description(QStringLiteral("public.unix-executable"));
}

} // namespace

bool kx4CheckingThread::validateFolderItem(const kx::FileItem& item, bool isFolder, const QString& expectedName,
                                           bool reportMissing, const QString& location)
{
    const QString noun = kindNoun(isFolder, expectedName);
    const bool present = !item.isNull() && item.exists() && item.isFolder() == isFolder && !item.isAlias();
    if (!present) {
        if (reportMissing) {
            const QString where = location.isEmpty() ? QString() : QLatin1Char('"') + location + QStringLiteral("\" folder of the ");
            addError(QStringLiteral("Bundle requires a \"") + expectedName + QStringLiteral("\" ") + noun,
                     QStringLiteral("Please add a \"") + expectedName + QStringLiteral("\" ") + noun
                         + QStringLiteral(" to the ") + where + QStringLiteral("bundle. This must be a ") + noun
                         + QStringLiteral(" and not a ") + (isFolder ? QStringLiteral("file") : QStringLiteral("folder"))
                         + QStringLiteral(", symbolic link or alias."),
                     FindingLevel::stop, kValidate);
        }
        return false;
    }

    // The name as the disk keeps it. SQLite's lower() folds ASCII only, so
    // both sides go through it: a path such as "Über.app" still matches.
    assembleHVL();
    kx::SQLiteDatabase* database = hvl ? hvl->database() : nullptr;
    std::unique_ptr<kx::SQLiteRowSet> rows =
        database ? database->select(QStringLiteral("SELECT * FROM files WHERE lower(actualPath) = lower(?)"),
                                    {item.nativePath()})
                 : nullptr;
    if (!rows) {
        addError(QStringLiteral("Unable to validate file name because a database error."), QString(),
                 FindingLevel::note, kValidate);
        return true;
    }
    if (rows->atEnd()) {
        addError(QStringLiteral("Unable to validate \"") + item.name()
                     + QStringLiteral("\"'s name as we can't find the database record."),
                 QString(), FindingLevel::caution, kValidate);
        rows->close();
        return true;
    }
    for (; !rows->atEnd(); rows->moveNext()) {
        const QString name = rows->column(QStringLiteral("name")).toString();
        if (name != expectedName)
            addError(QLatin1Char('"') + name + QStringLiteral("\" must be named \"") + expectedName + QLatin1Char('"'),
                     QStringLiteral("Please rename the ") + noun + QStringLiteral(", paying attention to it's name case."),
                     FindingLevel::stop, kValidate);
    }
    rows->close();
    return true;
}
