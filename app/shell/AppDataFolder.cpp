// The data folder, its index of documents by bundle identifier, the upgrade of
// the older layout and the previous generation's data.
#include "app/shell/AppDataFolder.h"

#include "platform/core/CLocale.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/kit/DataFolderSetting.h"
#include "shared/kit/DocumentByName.h"
#include "shared/kit/DocumentIndexAlias.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NotificationBus.h"
#include "app/core/services/sharedStrings.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SafePathComponent.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AppDataFolder {

namespace {

const QString kAliases = QStringLiteral("Aliases");
const QString kDocuments = QStringLiteral("Documents");
const QString kLastSources = QStringLiteral("Last-Sources");
const QString kDefaultName = QStringLiteral("Kestrix 4 Data");
const QString kDocumentExtension = QStringLiteral("kx4");
const QString kOldAliasName = QStringLiteral("document alias");

kx::ns::Ref<kx::ns::UserDefaults> defaults()
{
    return kx::ns::UserDefaults::make(kGUIIdentifier);
}

void makeFolder(kx::FileItem folder)
{
    if (!folder.exists())
        QDir().mkpath(folder.nativePath());
}

// The index's folder, made when missing: beneath the held state root, closed,
// for the default data folder (a link or another user's folder there is
// refused); as the user chose it for a data folder elsewhere.
bool makeAliasesFolder(const kx::FileItem& aliases, QString& errorText)
{
    using kx::system::StateRoot;
    if (aliases.nativePath() != StateRoot::pathOf(StateRoot::Place::Aliases)) {
        makeFolder(aliases);
        return true;
    }
    const auto held = StateRoot::open(StateRoot::Place::Aliases);
    if (!held) {
        errorText = held.error();
        return false;
    }
    return true;
}

kx::FileItem followed(const kx::FileItem& item)
{
    return item.isAlias() ? Tarnkit::resolvedAlias(item) : item;
}

// Made closed beneath the held state root when missing; an alias file the
// user put at its name (a data folder moved elsewhere) is followed, a link
// there is not: the state root refuses it and names it, once.
kx::FileItem defaultDataFolder()
{
    using kx::system::StateRoot;
    const auto support = StateRoot::open(StateRoot::Place::ProgramSupport);
    if (!support)
        return {};
    const kx::FileItem named(StateRoot::pathOf(StateRoot::Place::DataFolder));
    struct stat status {};
    const QByteArray leaf = QFile::encodeName(QString::fromLatin1(kx::system::statePlaceRow(StateRoot::Place::DataFolder).name));
    if (::fstatat(support->descriptor(), leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
        && named.isAlias())
        return followed(named);
    // One that fails the state root's checks is not used (it says why, once).
    const auto held = StateRoot::open(StateRoot::Place::DataFolder);
    if (!held)
        return {};
    return named;
}

// `name` in the data folder. In the program's own default one it is looked
// at beneath the held state root: a link there is not followed but refused
// (said once, naming it), and a folder there must pass the same checks; an
// alias file the user put there is followed when `followAlias` holds, as in
// a folder the user chose.
kx::FileItem dataSubFolder(const QString& name, bool followAlias)
{
    using kx::system::StateRoot;
    const kx::FileItem data = dataFolder();
    if (data.isNull())
        return {};
    const kx::FileItem item = data.child(name);
    if (data.nativePath() != StateRoot::pathOf(StateRoot::Place::DataFolder))
        return followAlias ? followed(item) : item;
    const auto held = StateRoot::open(StateRoot::Place::DataFolder, false);
    if (!held)
        return {};
    struct stat status {};
    if (::fstatat(held->descriptor(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return item;
    if (S_ISREG(status.st_mode))
        return followAlias ? followed(item) : item;
    // A link or a folder that fails the checks is refused here, and said.
    const auto folder = StateRoot::openBeneath(StateRoot::Place::DataFolder, name, false);
    if (!folder)
        return {};
    return item;
}

// An application's or a document's name as the search by name compares them.
QString comparableName(const QString& name)
{
    return Tarnkit::nameWithoutExtension(Tarnkit::removeFirstText(name, QStringLiteral(".debug")));
}

// Whether the path lies in a Trash: a volume's "/.Trashes/" or the user's
// "~/.Trash/" (letter case ignored).
bool inTrash(const QString& path)
{
    if (Tarnkit::containsText(path, QStringLiteral("/.Trashes/")))
        return true;
    const QString userTrash = QDir::cleanPath(kx::system::folders::userTrash()) + QLatin1Char('/');
    return Tarnkit::startsWithText(QDir::cleanPath(path) + QLatin1Char('/'), userTrash);
}

// Visible: no leading "." and no invisible flag in the Finder information.
bool isVisible(const kx::FileItem& item)
{
    return !item.name().startsWith(QLatin1Char('.')) && !item.isInvisible();
}

// The folder's entries in the order the file items list them (hidden ones
// too), read once: asking for each child by position would list the folder
// again for every entry.
QList<kx::FileItem> entries(const kx::FileItem& folder)
{
    QList<kx::FileItem> items;
    if (!folder.isFolder())
        return items;
    const QStringList names = QDir(folder.nativePath())
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    items.reserve(names.size());
    for (const QString& name : names)
        items.append(folder.child(name));
    return items;
}

void moveItem(const kx::FileItem& item, const kx::FileItem& destination)
{
    if (std::rename(QFile::encodeName(item.nativePath()).constData(),
                    QFile::encodeName(destination.nativePath()).constData()) != 0) {
        const int error = errno;
        throw kx::IOException(QStringLiteral("Unable to move \"%1\" to \"%2\": %3")
                                  .arg(item.nativePath(), destination.nativePath(),
                                       kx::systemErrorText(error)),
                              error);
    }
}

// A data folder named in the preferences that this user's program did not
// store (an archive's, another program's, a hand edit) is used only once the
// user says so, asked once: confirmed, it is sealed as chosen; declined, it
// is forgotten. Without anyone to ask it is not used.
bool confirmedUnchosenDataFolder(const QString& path)
{
    const auto interaction = kx::ui::Interaction::current();
    if (!interaction)
        return false;
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("Use this data folder?");
    alert.informativeText = QStringLiteral("The preferences name \"%1\" as the Kestrix data folder, but it was not "
                                           "chosen in Kestrix 4 on this account: an archive or another program may "
                                           "have put it there. Use it only if you chose it yourself.")
                                .arg(path);
    alert.buttons = {{QStringLiteral("Use default location")}, {QStringLiteral("Use this folder")}};
    const int response = interaction->runAlert(alert, nullptr).response;
    if (response != kx::ui::ModalResponse::SecondButton) {
        DataFolderSetting::forget();
        return false;
    }
    // Confirmed: used even when no seal can be made, which only means the
    // question comes again at the next start; the person's choice stays.
    if (!DataFolderSetting::sealStored())
        kx::SystemLog::write(QStringLiteral("The data folder \"%1\" is used as confirmed, but no seal could be made: "
                                            "the question comes again at the next start.")
                                 .arg(path));
    return true;
}

} // namespace

kx::FileItem dataFolder()
{
    const kx::ns::Ref<kx::ns::UserDefaults> store = defaults();
    const kx::ns::Ref<kx::ns::Object> stored = store ? store->objectForKey(kDataFolderKey) : nullptr;
    if (!stored)
        return defaultDataFolder();

    const QString path = DataFolderSetting::path(stored);
    if (!path.isEmpty() && !DataFolderSetting::isSealed(stored) && !confirmedUnchosenDataFolder(path))
        return defaultDataFolder();
    if (!path.isEmpty()) {
        kx::FileItem folder(path);
        if (folder.exists() && folder.isFolder())
            return folder;
    }

    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("The existing Kestrix data folder cannot be found");
    alert.informativeText = QStringLiteral("The path \"") + path
                            + QStringLiteral("\" doesn't resolve to an actual folder. Please select \"Choose...\" to set "
                                             "where the data folder is (if known). \"Use default location\" will make "
                                             "Kestrix 4 use it's default location. Lastly, clicking on \"Cancel\" will "
                                             "not alter it's settings.");
    alert.buttons = {{QStringLiteral("Use default location")}, {QStringLiteral("Choose...")}, {QStringLiteral("Cancel")}};
    const auto interaction = kx::ui::Interaction::current();
    const int response = interaction ? interaction->runAlert(alert, nullptr).response : kx::ui::ModalResponse::ThirdButton;
    if (response == kx::ui::ModalResponse::FirstButton) {
        DataFolderSetting::forget();
    } else if (response == kx::ui::ModalResponse::SecondButton) {
        kx::ui::OpenPanel panel;
        panel.canChooseFiles = false;
        panel.canChooseDirectories = true;
        panel.message = QStringLiteral("Please select the location of the Kestrix 4 Data folder");
        const kx::ui::PanelResult chosen = interaction->runOpenPanel(panel, nullptr);
        if (chosen.response == kx::ui::ModalResponse::OK && !chosen.paths.isEmpty()) {
            const kx::FileItem folder(chosen.paths.first());
            setDataFolder(folder);
            return folder;
        }
    }
    return defaultDataFolder();
}

void setDataFolder(const kx::FileItem& folder)
{
    if (folder.isNull()) {
        DataFolderSetting::forget();
        twNotificationCenter::send(kDataFolderMoved, kx::Variant());
        return;
    }
    // Sealed as this user's own choice; without the key it is not stored,
    // since an unsealed value is not followed.
    if (!DataFolderSetting::store(folder.nativePath()))
        kx::SystemLog::write(QStringLiteral("The data folder \"%1\" cannot be kept as chosen: no record key to seal it with.")
                         .arg(folder.nativePath()));
    twNotificationCenter::send(kDataFolderMoved, kx::Variant(folder));
}

kx::FileItem dataAliasesFolder()
{
    return dataFolder().child(kAliases);
}

kx::FileItem dataDocumentsFolder()
{
    return dataSubFolder(kDocuments, true);
}

kx::FileItem dataLastSourcesFolder()
{
    return dataSubFolder(kLastSources, false);
}

bool isIndexableIdentifier(const QString& identifier)
{
    return !identifier.isEmpty() && !identifier.contains(QLatin1Char('/')) && !identifier.contains(QChar(0))
           && identifier != QStringLiteral(".") && identifier != QStringLiteral("..");
}

bool setDocumentForIdentifier(const kx::FileItem& document, const QString& identifier, QString& errorText)
{
    // The identifier comes from an application's Info.plist: as a path
    // component it must not lead out of "Aliases".
    if (!isIndexableIdentifier(identifier)) {
        errorText = QStringLiteral("The bundle identifier \"") + identifier
                    + QStringLiteral("\" cannot name an index entry.");
        return false;
    }
    const kx::FileItem aliases = dataAliasesFolder();
    if (aliases.isNull()) {
        errorText = QStringLiteral("The data folder cannot be used, so the document is not registered.");
        return false;
    }
    const kx::FileItem entry = aliases.child(identifier);
    if (entry.exists() || QFileInfo(entry.nativePath()).isSymLink()) {
        QString notFollowed;
        const kx::FileItem found = DocumentIndexAlias::follow(entry, notFollowed);
        if (!found.isNull() && Tarnkit::sameText(found.nativePath(), document.nativePath()))
            return true;
        QString ignored;
        if (entry.isFolder() && !entry.isAlias())
            Tarnkit::deleteViaNSWorkspace(entry, ignored);
        else
            kx::FileItem(entry).remove();
    }
    return makeAliasesFolder(aliases, errorText) && DocumentIndexAlias::write(entry, document, errorText);
}

kx::FileItem documentNamed(const QString& applicationName)
{
    const QString wanted = comparableName(applicationName);
    const kx::FileItem documents = dataDocumentsFolder();
    if (!documents.isFolder())
        return {};
    // A name is no proof of whose document it is: only a folder nobody else
    // can fill or swap is searched (one that is not is named once a run),
    // and only the user's own entries in it, none reached through a link.
    if (const QString refused = DocumentByName::folderRefusal(documents.nativePath()); !refused.isEmpty()) {
        static QStringList named;
        if (!named.contains(documents.nativePath())) {
            named << documents.nativePath();
            kx::SystemLog::write(QStringLiteral("App.documentNamed the data folder is open to other users, so no document in it "
                                                "is found by name: ")
                                 + refused);
        }
        return {};
    }
    // One pass over the directory; the kind of each entry comes with its name,
    // so a plain folder (a document package) is compared without touching it.
    struct Entry {
        QString name;
        bool plainFolder;
    };
    std::vector<Entry> listed;
    QDirIterator iterator(documents.nativePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (iterator.hasNext()) {
        iterator.next();
        const QFileInfo info = iterator.fileInfo();
        listed.push_back({info.fileName(), info.isDir() && !info.isSymLink()});
    }
    std::sort(listed.begin(), listed.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& entry : listed) {
        if (!Tarnkit::sameText(comparableName(entry.name), wanted))
            continue;
        const kx::FileItem item = documents.child(entry.name);
        QString notTaken = DocumentByName::entryRefusal(item.nativePath());
        if (notTaken.isEmpty() && !entry.plainFolder && item.isAlias())
            notTaken = QStringLiteral("The document \"") + item.nativePath() + QStringLiteral("\" is an alias, so it is not taken by its name.");
        if (!notTaken.isEmpty()) {
            kx::SystemLog::write(QStringLiteral("App.documentNamed ") + notTaken);
            continue;
        }
        kx::SystemLog::write(QStringLiteral("App.documentNamed found the document \"") + item.nativePath()
                             + QStringLiteral("\" by the application's name"));
        return item;
    }
    return {};
}

kx::FileItem documentForApplication(DocumentSourceApplication& application, QString& errorText, bool aliasOnly)
{
    const QString identifier = application.identifier();
    if (isIndexableIdentifier(identifier)) {
        const kx::FileItem entry = followed(dataFolder().child(kAliases)).child(identifier);
        if (entry.exists() || QFileInfo(entry.nativePath()).isSymLink()) {
            QString notFollowed;
            const kx::FileItem found = DocumentIndexAlias::follow(entry, notFollowed);
            if (found.isNull() || !found.exists() || found.isAlias()) {
                errorText = QStringLiteral("Unable to find the document that was associated with the bundle identifier \"")
                            + identifier + QStringLiteral("\".") + (notFollowed.isEmpty() ? QString() : u' ' + notFollowed);
            } else if (inTrash(found.nativePath())) {
                errorText = QStringLiteral("The associated document for \"") + identifier + QStringLiteral("\" is in the ")
                            + sharedStrings::kCaptionTrash();
            } else {
                return found;
            }
        }
    }
    if (aliasOnly)
        return {};
    return documentNamed(application.name());
}

QStringList identifiersForDocument(const kx::FileItem& document)
{
    QStringList found;
    const kx::FileItem aliases = followed(dataFolder().child(kAliases));
    if (document.isNull() || !aliases.isFolder())
        return found;
    const QString wanted = QFileInfo(document.nativePath()).canonicalFilePath();
    for (const kx::FileItem& entry : aliases.children()) {
        QString notFollowed;
        const kx::FileItem target = DocumentIndexAlias::follow(entry, notFollowed);
        if (!target.isNull() && !wanted.isEmpty() && QFileInfo(target.nativePath()).canonicalFilePath() == wanted)
            found << entry.name();
    }
    return found;
}

kx::FileItem documentForApplicationName(const QString& name)
{
    // The name comes from outside (an application's bundle name, a window
    // title): whatever it holds, the document lands in "Documents" itself.
    const QString base = kx::safePathComponent(Tarnkit::nameWithoutExtension(name), QStringLiteral("_"));
    const kx::FileItem documents = dataDocumentsFolder();
    kx::FileItem candidate = documents.child(base + QLatin1Char('.') + kDocumentExtension);
    for (qint64 number = 1; candidate.exists(); ++number)
        candidate = documents.child(base + QStringLiteral(" (") + QString::number(number) + QStringLiteral(").")
                                    + kDocumentExtension);
    return candidate;
}

bool upgradeDocumentStructure(QString& errorText)
{
    const kx::FileItem data = dataFolder();
    // One refused by the state root was named there; there is nothing to upgrade.
    if (data.isNull())
        return true;
    const kx::FileItem aliases = data.child(kAliases);
    if (aliases.exists())
        return true;
    if (!makeAliasesFolder(aliases, errorText))
        return false;
    kx::FileItem documents = dataDocumentsFolder();
    if (documents.isNull())
        return true; // a link at its name, refused and named: nothing is moved into it
    documents.createFolder();

    // Only a folder holding "document alias" is an old per-identifier folder;
    // any other directory may be the user's own and is left alone.
    QList<kx::FileItem> oldFolders;
    for (const kx::FileItem& item : entries(data)) {
        if (item.isNull() || Tarnkit::sameText(item.name(), kAliases) || Tarnkit::sameText(item.name(), kDocuments))
            continue;
        if (!item.isFolder() || item.isAlias() || QFileInfo(item.nativePath()).isSymLink())
            continue;
        const kx::FileItem oldAlias = item.child(kOldAliasName);
        if (!oldAlias.exists() || oldAlias.isFolder())
            continue;
        oldFolders.append(item);
    }

    for (const kx::FileItem& folder : oldFolders) {
        const kx::FileItem oldAlias = folder.child(kOldAliasName);
        // The old entry is written again sealed, as every index entry is
        // now, when it leads to a document of the user's own inside this
        // data folder: an old-layout folder that came from elsewhere (an
        // archive, another user) must not become an alias the user trusts.
        if (isIndexableIdentifier(folder.name())) {
            const kx::FileItem target = followed(oldAlias);
            const QString inside = QFileInfo(data.nativePath()).canonicalFilePath() + QLatin1Char('/');
            const QString where = target.isNull() ? QString() : QFileInfo(target.nativePath()).canonicalFilePath();
            struct stat status {};
            QString ignored;
            if (!target.isNull() && inside.size() > 1 && where.startsWith(inside)
                && ::lstat(QFile::encodeName(target.nativePath()).constData(), &status) == 0
                && status.st_uid == ::geteuid() && DocumentIndexAlias::write(aliases.child(folder.name()), target, ignored))
                kx::FileItem(oldAlias).remove();
            else
                moveItem(oldAlias, aliases.child(folder.name()));
        }

        QList<kx::FileItem> items;
        for (const kx::FileItem& item : entries(folder)) {
            if (!item.isNull() && item.exists() && isVisible(item) && item.name() != kOldAliasName)
                items.append(item);
        }
        for (const kx::FileItem& item : items)
            moveItem(item, documentForApplicationName(Tarnkit::nameWithoutExtension(item.name())));

        // What stays is what the move left out (hidden items the user may
        // still want): the folder goes to the Trash, not away for good.
        if (Tarnkit::moveToTrash(folder, errorText).isNull())
            return false;
    }
    return true;
}

kx::FileItem kestrix3Datafile(const QString& bundleIdentifier, QString& errorText)
{
    errorText.clear();
    const QString supportPath = kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ApplicationSupport);
    const kx::FileItem support(supportPath);
    if (supportPath.isEmpty() || !support.exists()) {
        errorText = QStringLiteral("Unable to access the user's application support folder.");
        return {};
    }
    // Taken as it lies, never through a link or an alias, and only when it
    // is the user's own and nobody else may change it: what it holds ends up
    // in a document that signs with the user's identity.
    const auto refusal = [](const kx::FileItem& item) -> QString {
        struct stat status {};
        if (::lstat(QFile::encodeName(item.nativePath()).constData(), &status) != 0)
            return QStringLiteral("missing");
        if (S_ISLNK(status.st_mode) || (!S_ISDIR(status.st_mode) && item.isAlias()))
            return QStringLiteral("is a link, which is not followed");
        if (status.st_uid != ::geteuid())
            return QStringLiteral("is not your own (its owner is user %1)").arg(status.st_uid);
        if (status.st_mode & (S_IWGRP | S_IWOTH))
            return QStringLiteral("may be written by other users");
        return {};
    };
    const kx::FileItem previous = support.child(QStringLiteral("com.tarnwell.kestrix3"));
    if (const QString refused = refusal(previous); !refused.isEmpty()) {
        kx::SystemLog::write(refused == QStringLiteral("missing")
                                 ? QStringLiteral("App.kestrix3Datafile unable to find Kestrix 3 data")
                                 : QStringLiteral("App.kestrix3Datafile the Kestrix 3 data \"") + previous.nativePath()
                                       + QStringLiteral("\" ") + refused + QStringLiteral(", so it is not imported"));
        return {};
    }
    if (isIndexableIdentifier(bundleIdentifier)) {
        const kx::FileItem item = previous.child(bundleIdentifier);
        const QString refused = refusal(item);
        if (refused.isEmpty())
            return item;
        if (refused != QStringLiteral("missing")) {
            kx::SystemLog::write(QStringLiteral("App.kestrix3Datafile the Kestrix 3 data \"") + item.nativePath()
                                 + QStringLiteral("\" ") + refused + QStringLiteral(", so it is not imported"));
            return {};
        }
    }
    kx::SystemLog::write(QStringLiteral("App.kestrix3Datafile unable to find Kestrix 3 data for \"") + bundleIdentifier
                         + QStringLiteral("\"."));
    return {};
}

} // namespace AppDataFolder
