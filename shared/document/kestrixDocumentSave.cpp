// Writing the document package: the settings file (every setting as the
// table of settings stores it, in the writer's key order), swapped into place
// whole so the helper reading it in its own process sees the old or the new
// file, then the document-icon alias and the help manifest; and the items a
// package carries besides its settings, taken along to another place.

#include "shared/document/DocumentHelpManifest.h"
#include "shared/document/DocumentSettings.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/SameFile.h"

#include "platform/core/RuntimeException.h"

#include <QFileInfo>

using namespace DocumentSettingsKeys;

bool kestrixDocument::save(QString& error, QStringList* notKept)
{
    const kx::FileItem package = file();
    if (package.isNull())
        throw kx::NilObjectException(QStringLiteral("kestrixDocument.save has no file"));

    // A settings file nobody may write is locked on disk: it is not replaced
    // behind that (the swap would leave a writable file in its place).
    const kx::FileItem settingsFile = package.child(kSettingsFile);
    if (isReadOnlyOnDisk(settingsFile)) {
        error = QStringLiteral("The file \"%1\" of \"%2\" is read-only (its permissions let no one write it), so it is "
                               "not written over")
                    .arg(kSettingsFile, package.displayName());
        return false;
    }

    makePackageFolder();

    const std::shared_ptr<Foundation::NSMutableDictionary> root =
        Foundation::NSMutableDictionary::createWithCapacity(quint64(kAllKeys.size()));
    for (const QString& key : kAllKeys)
        root->value(key, documentSetting(key)->write(*this).get());
    for (const auto& [key, value] : unknownSettings)
        root->value(key, value.get());

    // The settings file is the person's: written where it is when a new
    // file could not keep its other names, owner or group, and beneath the
    // package as held, so a link put at the package's name is not saved into.
    kx::Expected<kx::system::HeldFolder> held = DataFolderPlaces::hold(package, false);
    if (!held) {
        error = held.error();
        return false;
    }
    const Tarnkit::SavePlace place =
        Tarnkit::SavePlace::in(std::make_shared<const kx::system::HeldFolder>(std::move(*held)), kSettingsFile);
    if (!root->writeToOpenedFile(place, std::int64_t(Foundation::NSPropertyListXMLFormat_v1_0), error, notKept))
        return false;
    noteSettingsFileTime();

    writeDocumentIcon(error);
    if (helpManifest && helpManifest->changed())
        helpManifest->save(error);
    setNeedsSaving(0);
    return true;
}

bool kestrixDocument::isReadOnlyOnDisk(const kx::FileItem& settingsFile)
{
    const QFileInfo info(settingsFile.nativePath());
    if (!info.exists())
        return false;
    // By its mode, not by access(): root may write anything, yet a file
    // nobody may write is one its owner locked.
    return !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

void kestrixDocument::noteSettingsFileTime()
{
    const kx::FileItem package = file();
    msettingsFileTime = package.isNull() ? QDateTime()
                                         : QFileInfo(package.child(kSettingsFile).nativePath()).fileTime(QFileDevice::FileModificationTime);
}

bool kestrixDocument::settingsChangedOnDisk() const
{
    const kx::FileItem package = file();
    if (package.isNull() || !msettingsFileTime.isValid())
        return false;
    const QFileInfo info(package.child(kSettingsFile).nativePath());
    return info.exists() && info.fileTime(QFileDevice::FileModificationTime) != msettingsFileTime;
}

void kestrixDocument::makePackageFolder()
{
    const kx::FileItem package = file();
    if (package.exists())
        return;
    const bool hidden = package.extensionHidden();
    // Made beneath the folder held above it: the save that follows reports a
    // folder it cannot hold.
    const auto above = DataFolderPlaces::hold(package.parent(), false);
    kx::FileItem folder = package;
    if (above && folder.createFolderIn(above->descriptor()))
        folder.setExtensionHiddenIn(above->descriptor(), hidden);
}

bool kestrixDocument::takePackageItemsFrom(const kx::FileItem& previous, QString& error)
{
    const kx::FileItem package = file();
    if (package.isNull())
        throw kx::NilObjectException(QStringLiteral("kestrixDocument.takePackageItemsFrom has no file"));
    if (previous.isNull() || !previous.isFolder() || Tarnkit::sameFile(previous, package))
        return true;
    // Listed before the new package is made: one made inside the old package
    // is no item of it to copy into itself.
    const QList<kx::FileItem> items = previous.children();
    makePackageFolder();
    const QString inside = package.nativePath() + QLatin1Char('/');
    for (const kx::FileItem& item : items) {
        // The settings file is the save's own to write.
        if (item.name() == kSettingsFile)
            continue;
        if (item.nativePath() == package.nativePath() || inside.startsWith(item.nativePath() + QLatin1Char('/')))
            continue;
        // ditto keeps what the items are: aliases and links as themselves,
        // extended attributes, folders whole.
        if (!Tarnkit::copyFolderitemTo(item, package.child(item.name()), QString(), error)) {
            error = error.trimmed();
            return false;
        }
    }
    if (helpManifest && !helpManifest->file().isNull()
        && helpManifest->file().nativePath() == previous.child(kHelpManifestFile).nativePath())
        helpManifest->setFile(package.child(kHelpManifestFile));
    return true;
}

void kestrixDocument::writeDocumentIcon(QString& error)
{
    const QString iconPath = mbundleContents ? mbundleContents->mainIconPath() : QString();
    if (iconPath.isEmpty())
        return;
    const kx::FileItem package = file();
    kx::FileItem icon;
    if (iconPath.startsWith(QLatin1Char('/')))
        icon = kx::FileItem(iconPath);
    else if (kxdBundleItem::isPlainFileName(iconPath))
        icon = package.child(iconPath);
    else
        return; // a package item's path is a plain name; anything else names no file of the package
    const kx::FileItem alias = package.child(kDocumentIconFile);
    if (alias.exists() && Tarnkit::resolvedAliasPath(alias) == icon.nativePath())
        return;
    Tarnkit::createAlias(alias, icon, 0, error);
}
