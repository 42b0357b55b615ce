// The data folder, its index of documents by bundle identifier, the upgrade of
// the older layout and the previous generation's data.
#include "app/shell/AppDataFolder.h"

#include "platform/core/CLocale.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/kit/VisibleText.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/DataFolderSetting.h"
#include "shared/kit/DocumentByName.h"
#include "shared/kit/DocumentIndexAlias.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NotificationBus.h"
#include "app/core/services/sharedStrings.h"

#include "platform/core/RegularFileOpen.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/SafePathComponent.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/AliasFile.h"
#include "platform/system/ExclusiveRename.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"
#include "platform/system/Trash.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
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

using kx::system::HeldFolder;

// A folder of the data folder held (DataFolderPlaces); one that stands but
// cannot be held (a link, another user's) is said once, naming it and why.
kx::Expected<HeldFolder> held(const kx::FileItem& folder, bool make)
{
    auto place = DataFolderPlaces::hold(folder, make);
    if (!place && !folder.isNull() && (folder.exists() || QFileInfo(folder.nativePath()).isSymLink()))
        kx::system::StateRoot::sayOnce(place.error());
    return place;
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
    // In a folder the person chose, an alias file is followed; a link is
    // not, and the folders held at its name refuse it.
    if (data.nativePath() != StateRoot::pathOf(StateRoot::Place::DataFolder)) {
        struct stat status {};
        const bool aliasFile = ::lstat(QFile::encodeName(item.nativePath()).constData(), &status) == 0 && S_ISREG(status.st_mode);
        return followAlias && aliasFile ? followed(item) : item;
    }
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

// `name` from one held folder into another as `to`, never over an item there.
void moveItem(const HeldFolder& from, const QString& name, const HeldFolder& into, const QString& to)
{
    if (const int error = kx::system::renameWithoutReplacingAt(from.descriptor(), QFile::encodeName(name),
                                                               into.descriptor(), QFile::encodeName(to))) {
        throw kx::IOException(QStringLiteral("Unable to move \"%1\" to \"%2\": %3")
                                  .arg(from.path() + u'/' + name, into.path() + u'/' + to, kx::systemErrorText(error)),
                              error);
    }
}

// The name a document made for `name` is given, before its extension: the
// name comes from outside (an application's bundle name, a window title), so
// whatever it holds, the document lands in "Documents" itself.
QString documentBase(const QString& name)
{
    return kx::safePathComponent(Tarnkit::nameWithoutExtension(name), QStringLiteral("_"));
}

// Where the older layout's "document alias" in the held folder leads, read
// once beneath it; null when it is no alias of ours or leads nowhere.
kx::FileItem oldAliasTarget(const HeldFolder& folder)
{
    constexpr qint64 largest = 64 * 1024;
    QFile file;
    QString ignored;
    struct stat status {};
    if (!kx::openRegularFileBeneath(folder.descriptor(), kOldAliasName, file, ignored, &status) || status.st_size > largest)
        return {};
    const auto record = kx::system::AliasFile::parse(file.read(largest + 1));
    const auto found = record ? kx::system::AliasFile::resolve(*record) : kx::Expected<QString>(kx::unexpected(record.error()));
    return found ? kx::FileItem(*found) : kx::FileItem();
}

// A free name in the held Documents for a document named after `base`.
QString freeDocumentName(const HeldFolder& documents, const QString& base)
{
    QString candidate = base + QLatin1Char('.') + kDocumentExtension;
    for (qint64 number = 1; documents.kindOf(candidate) != 0; ++number)
        candidate = base + QStringLiteral(" (") + QString::number(number) + QStringLiteral(").") + kDocumentExtension;
    return candidate;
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
    // The path is the preferences' word, which anything may have written:
    // on a line of its own, shown as it is.
    alert.informativeText = QStringLiteral("The preferences name this folder as the Kestrix data folder:\n\"%1\"\n"
                                           "It was not chosen in Kestrix 4 on this account: an archive or another "
                                           "program may have put it there. Use it only if you chose it yourself.")
                                .arg(Tarnkit::visibleValue(path));
    alert.buttons = {{QStringLiteral("Use default location"), false, {}, true}, {QStringLiteral("Use this folder")}};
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
    alert.informativeText = QStringLiteral("The path\n\"") + Tarnkit::visibleValue(path)
                            + QStringLiteral("\"\ndoesn't resolve to an actual folder. Please select \"Choose...\" to set "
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
    const kx::FileItem aliasesFolder = dataAliasesFolder();
    if (aliasesFolder.isNull()) {
        errorText = QStringLiteral("The data folder cannot be used, so the document is not registered.");
        return false;
    }
    // Made when missing; the entry is looked at, taken out and written
    // beneath the folder held, never through a link at either name.
    const auto aliases = DataFolderPlaces::hold(aliasesFolder, true);
    if (!aliases) {
        errorText = aliases.error();
        return false;
    }
    if (aliases->kindOf(identifier) != 0) {
        QString notFollowed;
        const kx::FileItem found = DocumentIndexAlias::followIn(*aliases, identifier, notFollowed);
        if (!found.isNull() && Tarnkit::sameText(found.nativePath(), document.nativePath()))
            return true;
        if (const auto removed = DataFolderPlaces::removeEntry(*aliases, identifier); !removed) {
            errorText = removed.error();
            return false;
        }
    }
    return DocumentIndexAlias::writeIn(*aliases, identifier, document, errorText);
}

kx::FileItem documentNamed(const QString& applicationName)
{
    const QString wanted = comparableName(applicationName);
    const kx::FileItem documents = dataDocumentsFolder();
    if (!documents.isFolder())
        return {};
    // Listed and looked at beneath the folder held, the one checked below.
    const auto folder = held(documents, false);
    if (!folder)
        return {};
    // A name is no proof of whose document it is: only a folder nobody else
    // can fill or swap is searched (one that is not is named once a run),
    // and only the user's own entries in it, none reached through a link.
    QString refused = DocumentByName::folderRefusal(documents.nativePath());
    if (refused.isEmpty())
        if (const auto inPlace = folder->stillInPlace(); !inPlace)
            refused = inPlace.error();
    if (!refused.isEmpty()) {
        static QStringList named;
        if (!named.contains(documents.nativePath())) {
            named << documents.nativePath();
            kx::SystemLog::write(QStringLiteral("App.documentNamed the data folder is open to other users, so no document in it "
                                                "is found by name: ")
                                 + refused);
        }
        return {};
    }
    const auto names = folder->entryNames();
    if (!names)
        return {};
    QStringList listed = *names;
    std::sort(listed.begin(), listed.end());
    for (const QString& name : listed) {
        if (!Tarnkit::sameText(comparableName(name), wanted))
            continue;
        const kx::FileItem item = documents.child(name);
        QString notTaken = DocumentByName::entryRefusal(*folder, name);
        // A plain folder (a document package) is no alias file.
        if (notTaken.isEmpty() && !S_ISDIR(folder->kindOf(name)) && item.isAlias())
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
    const auto aliases = isIndexableIdentifier(identifier) ? held(followed(dataAliasesFolder()), false)
                                                           : kx::Expected<HeldFolder>(kx::unexpected(QString()));
    if (aliases && aliases->kindOf(identifier) != 0) {
        QString notFollowed;
        const kx::FileItem found = DocumentIndexAlias::followIn(*aliases, identifier, notFollowed);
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
    if (aliasOnly)
        return {};
    return documentNamed(application.name());
}

QStringList identifiersForDocument(const kx::FileItem& document)
{
    QStringList found;
    if (document.isNull())
        return found;
    const auto aliases = held(followed(dataAliasesFolder()), false);
    const auto names = aliases ? aliases->entryNames() : kx::Expected<QStringList>(kx::unexpected(QString()));
    if (!names)
        return found;
    QStringList sorted = *names;
    sorted.sort();
    const QString wanted = QFileInfo(document.nativePath()).canonicalFilePath();
    for (const QString& name : sorted) {
        QString notFollowed;
        const kx::FileItem target = DocumentIndexAlias::followIn(*aliases, name, notFollowed);
        if (!target.isNull() && !wanted.isEmpty() && QFileInfo(target.nativePath()).canonicalFilePath() == wanted)
            found << name;
    }
    return found;
}

kx::FileItem documentForApplicationName(const QString& name)
{
    const QString base = documentBase(name);
    const kx::FileItem documents = dataDocumentsFolder();
    // A name taken by anything, a link included, is passed over.
    if (const auto folder = documents.isNull() ? kx::Expected<HeldFolder>(kx::unexpected(QString())) : DataFolderPlaces::hold(documents, false))
        return documents.child(freeDocumentName(*folder, base));
    kx::FileItem candidate = documents.child(base + QLatin1Char('.') + kDocumentExtension);
    for (qint64 number = 1; candidate.exists() || QFileInfo(candidate.nativePath()).isSymLink(); ++number)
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
    const kx::FileItem aliasesFolder = data.child(kAliases);
    if (aliasesFolder.exists())
        return true;
    // Every folder written below is held first and written only beneath it:
    // a link at any of the names is refused, never followed.
    const auto dataHeld = held(data, false);
    if (!dataHeld) {
        errorText = dataHeld.error();
        return false;
    }
    const auto aliases = DataFolderPlaces::hold(aliasesFolder, true);
    if (!aliases) {
        errorText = aliases.error();
        return false;
    }
    const kx::FileItem documentsFolder = dataDocumentsFolder();
    if (documentsFolder.isNull())
        return true; // a link at its name, refused and named: nothing is moved into it
    const auto documents = held(documentsFolder, true);
    if (!documents)
        return true; // the same in a folder the person chose

    // The old entries are written again sealed, as every index entry is
    // now, when they lead to a document of the user's own inside this data
    // folder: an old-layout folder that came from elsewhere (an archive,
    // another user) must not become an alias the user trusts. The key is
    // read once for all of them, at the first; without it every old entry is
    // moved as it is.
    std::optional<kx::Expected<DocumentIndexAlias::Batch>> sealing;
    const auto sealer = [&]() -> kx::Expected<DocumentIndexAlias::Batch>& {
        if (!sealing)
            sealing = DocumentIndexAlias::Batch::open(*aliases);
        return *sealing;
    };
    const QString inside = QFileInfo(data.nativePath()).canonicalFilePath() + QLatin1Char('/');

    // Only a folder holding "document alias" is an old per-identifier folder;
    // any other directory may be the user's own and is left alone.
    struct OldFolder {
        QString name;
        HeldFolder::Identity identity;
        bool sealed = false; // its entry written sealed: the old alias goes
    };
    QList<OldFolder> oldFolders;
    const auto listed = dataHeld->entryNames();
    QStringList names = listed ? *listed : QStringList();
    names.sort();
    for (const QString& name : names) {
        if (Tarnkit::sameText(name, kAliases) || Tarnkit::sameText(name, kDocuments) || !S_ISDIR(dataHeld->kindOf(name)))
            continue;
        const auto folder = HeldFolder::openSubFolder(*dataHeld, name);
        if (!folder || !S_ISREG(folder->kindOf(kOldAliasName)))
            continue;
        OldFolder old{name, folder->identity()};
        if (isIndexableIdentifier(name)) {
            const kx::FileItem target = oldAliasTarget(*folder);
            const QString where = target.isNull() ? QString() : QFileInfo(target.nativePath()).canonicalFilePath();
            struct stat status {};
            QString ignored;
            old.sealed = !target.isNull() && inside.size() > 1 && where.startsWith(inside)
                         && ::lstat(QFile::encodeName(target.nativePath()).constData(), &status) == 0
                         && status.st_uid == ::geteuid() && sealer() && sealer()->write(name, target, ignored);
        }
        oldFolders.append(old);
    }
    // The sealed entries reach the disk, together, before any old alias they
    // stand for is taken away: a crash up to here leaves every old folder as
    // it was, and one after it loses no entry.
    if (std::any_of(oldFolders.cbegin(), oldFolders.cend(), [](const OldFolder& old) { return old.sealed; }))
        if (const auto flushed = sealer()->flush(); !flushed) {
            errorText = flushed.error();
            return false;
        }

    for (const OldFolder& old : oldFolders) {
        const QString& name = old.name;
        // The folder looked at above, not one put at its name since.
        const auto folder = HeldFolder::openSubFolder(*dataHeld, name);
        if (!folder || !(folder->identity() == old.identity))
            continue;
        if (old.sealed)
            DataFolderPlaces::removeEntry(*folder, kOldAliasName);
        else if (isIndexableIdentifier(name))
            moveItem(*folder, kOldAliasName, *aliases, name);

        const auto entriesNow = folder->entryNames();
        QStringList items;
        for (const QString& entry : entriesNow ? *entriesNow : QStringList()) {
            if (entry != kOldAliasName && isVisible(data.child(name).child(entry)))
                items.append(entry);
        }
        items.sort();
        for (const QString& item : items)
            moveItem(*folder, item, *documents,
                     freeDocumentName(*documents, documentBase(Tarnkit::nameWithoutExtension(item))));

        // What stays is what the move left out (hidden items the user may
        // still want): the folder goes to the Trash, not away for good.
        const QString shown = data.child(name).nativePath();
        // A refusal a test asks for, as the Trash would give it.
        if (const int fault = kx::FileItem::injectedFault(QStringLiteral("remove"), shown)) {
            errorText = kx::systemErrorText(fault);
            return false;
        }
        if (const auto trashed = kx::system::trashFrom(*dataHeld, name, shown); !trashed) {
            errorText = trashed.error();
            return false;
        }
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
    const kx::FileItem previous(kx::system::StateRoot::pathOf(kx::system::StatePlace::FormerData));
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
