// The GUI's data folder and the lookup of an application's project document
// in it: first through the alias named after the bundle identifier, then by
// the application's name among the documents.
#include "helper/App.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/kit/DataFolderSetting.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/Url.h"
#include "platform/system/StandardFolders.h"

#include <QDir>

namespace {

const QString kDefaultDataFolder = QStringLiteral("Kestrix 4 Data");

// The folder, with missing parents, unless it is there already.
void makeFolder(kx::FileItem& folder)
{
    if (folder.exists())
        return;
    QDir().mkpath(folder.parent().nativePath());
    folder.createFolder();
}

// An application's or a document's name as the lookup compares them: without
// its first ".debug" and its last extension.
QString comparableName(const QString& name)
{
    QString text = name;
    const qsizetype at = Tarnkit::indexOfText(text, QStringLiteral(".debug"));
    if (at >= 0)
        text.remove(at, 6);
    return Tarnkit::nameWithoutExtension(text);
}

} // namespace

kx::FileItem App::folderAppSupport()
{
    if (!mfolderAppSupportKnown) {
        const QString support = kx::system::folders::applicationSupport();
        if (support.isEmpty()) {
            kx::SystemLog::write(QStringLiteral("App.folderAppSupport Application Support folder is NIL."));
            return {};
        }
        // The GUI's folder, which both programs share.
        mfolderAppSupport = kx::FileItem(support).child(DataFolderSetting::kDomain);
        mfolderAppSupportKnown = true;
    }
    if (mfolderAppSupport.exists())
        return mfolderAppSupport;
    makeFolder(mfolderAppSupport);
    if (!mfolderAppSupport.exists())
        kx::SystemLog::write(QStringLiteral("App.folderAppSupport Application Support folder, couldn't be created: ")
                             + QString::number(mfolderAppSupport.lastErrorCode()));
    return mfolderAppSupport;
}

kx::FileItem App::dataFolder()
{
    if (const kx::ns::Ref<kx::ns::Object> stored = DataFolderSetting::stored()) {
        const QString path = DataFolderSetting::path(stored);
        const kx::FileItem folder = path.isEmpty() ? kx::FileItem() : kx::FileItem(path);
        if (!folder.isNull() && folder.exists() && folder.isFolder())
            return folder;
        QString shownPath;
        if (const auto* url = kx::ns::objectCast<const kx::ns::Url>(stored.get()))
            shownPath = url->path();
        if (shownPath.isEmpty())
            shownPath = folder.isNull() ? Tarnkit::RadoValue(stored).toString() : folder.nativePath();
        printPlain(QStringLiteral("Kestrix Data folder cannot be found at \"") + shownPath
                   + QStringLiteral("\" reverting to default location. ")
                   + QStringLiteral("Please correct in the Kestrix 4 application, preferences."));
    }
    kx::FileItem support = folderAppSupport();
    if (support.isNull())
        return {};
    kx::FileItem folder = support.child(kDefaultDataFolder);
    makeFolder(folder);
    return folder;
}

kx::FileItem App::documentForApplication(DocumentSourceApplication& application, QString& reason)
{
    const kx::FileItem data = dataFolder();
    if (data.isNull()) {
        reason = QStringLiteral("The Kestrix data folder in Application Support could not be found or made");
        return {};
    }
    const QString identifier = application.identifier();

    // An identifier holding "/" would name an item elsewhere, not an alias.
    if (!identifier.isEmpty() && !identifier.contains(QLatin1Char('/')) && identifier != QStringLiteral(".")
        && identifier != QStringLiteral("..")) {
        const kx::FileItem alias = data.child(QStringLiteral("Aliases")).child(identifier);
        if (alias.exists()) {
            const kx::FileItem resolved = alias.isAlias() ? Tarnkit::resolvedAlias(alias) : alias;
            if (resolved.isNull() || !resolved.exists() || resolved.isAlias()) {
                reason = QStringLiteral("Unable to find the document that was associated with the bundle identifier \"")
                         + identifier + QStringLiteral("\".");
            } else if (Tarnkit::containsText(resolved.nativePath(), QStringLiteral("/.Trashes/"))
                       || Tarnkit::startsWithText(QDir::cleanPath(resolved.nativePath()) + QLatin1Char('/'),
                                                  QDir::cleanPath(kx::system::folders::userTrash()) + QLatin1Char('/'))) {
                // A document in the user's own Trash is as good as deleted.
                reason = QStringLiteral("The associated document for \"") + identifier
                         + QStringLiteral("\" is in the Trash");
            } else {
                return resolved;
            }
        }
    }

    const QString wanted = comparableName(application.name());
    const kx::FileItem documents = data.child(QStringLiteral("Documents"));
    const int count = documents.isFolder() ? documents.count() : 0;
    for (int index = 0; index < count; ++index) {
        const kx::FileItem item = documents.childAt(index);
        if (!item.isNull() && Tarnkit::sameText(comparableName(item.name()), wanted))
            return item;
    }
    // Both places tried are named, so the user knows where to put the
    // document or its alias.
    if (reason.isEmpty())
        reason = QStringLiteral("No alias at \"") + data.child(QStringLiteral("Aliases")).child(identifier).nativePath()
                 + QStringLiteral("\" and no document named \"") + wanted + QStringLiteral("\" in \"")
                 + documents.nativePath() + QStringLiteral("\"");
    return {};
}
