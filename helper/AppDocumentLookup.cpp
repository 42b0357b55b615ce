// The GUI's data folder and the lookup of an application's project document
// in it: first through the alias named after the bundle identifier, then by
// the application's name among the documents.
#include "helper/App.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/DataFolderSetting.h"
#include "shared/kit/DocumentByName.h"
#include "shared/kit/DocumentIndexAlias.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/Url.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    // The GUI's folder, which both programs share, made closed beneath the
    // held state root when missing.
    const auto held = kx::system::StateRoot::open(kx::system::StateRoot::Place::ProgramSupport);
    if (!held) {
        kx::SystemLog::write(QStringLiteral("App.folderAppSupport Application Support folder cannot be used: ") + held.error().line);
        return {};
    }
    mfolderAppSupport = kx::FileItem(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ProgramSupport));
    mfolderAppSupportKnown = true;
    return mfolderAppSupport;
}

kx::FileItem App::dataFolder()
{
    const kx::ns::Ref<kx::ns::Object> stored = DataFolderSetting::stored();
    if (stored && !DataFolderSetting::isSealed(stored)) {
        // A value this user's program did not store (an archive's, a hand
        // edit) could lead to anyone's documents: not followed.
        const QString path = DataFolderSetting::path(stored);
        const QString line = QStringLiteral("The data folder \"%1\" named in the preferences was not chosen in Kestrix 4 "
                                            "on this account, so it is not used; the default location is. Open the "
                                            "Kestrix 4 application to confirm it.")
                                 .arg(path.isEmpty() ? Tarnkit::RadoValue(stored).toString() : path);
        // Said once a run, however often the folder is asked for.
        static QString said;
        if (said != line) {
            said = line;
            printPlain(line);
        }
    } else if (stored) {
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
    const auto held = kx::system::StateRoot::open(kx::system::StateRoot::Place::DataFolder);
    if (!held) {
        kx::SystemLog::write(QStringLiteral("App.dataFolder the data folder cannot be used: ") + held.error().line);
        return {};
    }
    return kx::FileItem(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::DataFolder));
}

kx::FileItem App::documentForApplication(DocumentSourceApplication& application, QString& reason)
{
    const kx::FileItem data = dataFolder();
    if (data.isNull()) {
        reason = QStringLiteral("The Kestrix data folder in Application Support could not be found or made");
        return {};
    }
    const QString identifier = application.identifier();
    mdocumentFoundHow.clear();

    // An identifier holding "/" would name an item elsewhere, not an alias.
    // The index is looked in beneath its folder held: the state root's
    // checks for the default data folder (a link at its name is refused, and
    // named), its own name not followed in one the person chose.
    const kx::FileItem indexFolder = data.child(QStringLiteral("Aliases"));
    const auto index = DataFolderPlaces::hold(indexFolder, false);
    // One that stands but cannot be held (a link, another user's) is named.
    if (!index && (indexFolder.exists() || QFileInfo(indexFolder.nativePath()).isSymLink()))
        reason = index.error();
    if (index && !identifier.isEmpty() && !identifier.contains(QLatin1Char('/')) && identifier != QStringLiteral(".")
        && identifier != QStringLiteral("..") && index->kindOf(identifier) != 0) {
        QString notFollowed;
        const kx::FileItem resolved = DocumentIndexAlias::followIn(*index, identifier, notFollowed);
        if (resolved.isNull() || !resolved.exists() || resolved.isAlias()) {
            reason = QStringLiteral("Unable to find the document that was associated with the bundle identifier \"")
                     + identifier + QStringLiteral("\".") + (notFollowed.isEmpty() ? QString() : u' ' + notFollowed);
        } else if (Tarnkit::containsText(resolved.nativePath(), QStringLiteral("/.Trashes/"))
                   || Tarnkit::startsWithText(QDir::cleanPath(resolved.nativePath()) + QLatin1Char('/'),
                                              QDir::cleanPath(kx::system::folders::userTrash()) + QLatin1Char('/'))) {
            // A document in the user's own Trash is as good as deleted.
            reason = QStringLiteral("The associated document for \"") + identifier
                     + QStringLiteral("\" is in the Trash");
        } else {
            mdocumentFoundHow = QStringLiteral("Looked up data file from bundle identifier in the Aliases folder.");
            return resolved;
        }
    }

    const QString wanted = comparableName(application.name());
    const kx::FileItem documents = data.child(QStringLiteral("Documents"));
    // A name is no proof of whose document it is: only a folder nobody else
    // can fill or swap is searched, and only the user's own entries in it.
    QString refused;
    struct stat listed {};
    const bool realFolder = ::lstat(QFile::encodeName(documents.nativePath()).constData(), &listed) == 0 && S_ISDIR(listed.st_mode);
    if (realFolder) {
        refused = DocumentByName::folderRefusal(documents.nativePath());
        if (!refused.isEmpty() && !mopenDataFolderNamed) {
            mopenDataFolderNamed = true;
            printPlain(QStringLiteral("Kestrix data folder \"") + data.nativePath()
                       + QStringLiteral("\" is open to other users, so no document in it is found by name: ") + refused);
        }
    } else if (documents.exists() || QFileInfo(documents.nativePath()).isSymLink()) {
        refused = QStringLiteral("The folder \"") + documents.nativePath()
                  + QStringLiteral("\" is a link, so no document in it is found by name.");
    }
    // Listed and looked at beneath the folder held, the one just checked.
    const auto held = realFolder && refused.isEmpty() ? DataFolderPlaces::hold(documents, false)
                                                      : kx::Expected<kx::system::HeldFolder>(kx::unexpected(QString()));
    if (held)
        if (const auto inPlace = held->stillInPlace(); !inPlace)
            refused = inPlace.error();
    QStringList names = held && refused.isEmpty() ? held->entryNames().value_or(QStringList()) : QStringList();
    names.sort();
    QStringList passedOver;
    for (const QString& name : names) {
        if (!Tarnkit::sameText(comparableName(name), wanted))
            continue;
        const kx::FileItem entry = documents.child(name);
        QString notTaken = DocumentByName::entryRefusal(*held, name);
        if (notTaken.isEmpty() && entry.isAlias())
            notTaken = QStringLiteral("The document \"") + entry.nativePath() + QStringLiteral("\" is an alias, so it is not taken by its name.");
        if (!notTaken.isEmpty()) {
            passedOver << notTaken;
            continue;
        }
        mdocumentFoundHow = QStringLiteral("Found the data file \"") + entry.nativePath()
                            + QStringLiteral("\" by the application's name in the Documents folder")
                            + (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(", because: ") + reason);
        return entry;
    }
    if (!refused.isEmpty())
        passedOver.prepend(refused);
    // Both places tried are named, so the user knows where to put the
    // document or its alias.
    if (reason.isEmpty())
        reason = QStringLiteral("No alias at \"") + data.child(QStringLiteral("Aliases")).child(identifier).nativePath()
                 + QStringLiteral("\" and no document named \"") + wanted + QStringLiteral("\" in \"")
                 + documents.nativePath() + QStringLiteral("\"");
    if (!passedOver.isEmpty())
        reason += QStringLiteral(". ") + passedOver.join(u' ');
    return {};
}
