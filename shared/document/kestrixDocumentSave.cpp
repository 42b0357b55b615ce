// Writing the document package: the settings file (every setting as the
// table of settings stores it, in the writer's key order), swapped into place
// whole so the helper reading it in its own process sees the old or the new
// file, then the document-icon alias and the help manifest.

#include "shared/document/DocumentHelpManifest.h"
#include "shared/document/DocumentSettings.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FileLinks.h"

#include "platform/core/RuntimeException.h"

using namespace DocumentSettingsKeys;

bool kestrixDocument::save(QString& error)
{
    const kx::FileItem package = file();
    if (package.isNull())
        throw kx::NilObjectException(QStringLiteral("kestrixDocument.save has no file"));

    if (!package.exists()) {
        const bool hidden = package.extensionHidden();
        kx::FileItem folder = package;
        if (folder.createFolder())
            folder.setExtensionHidden(hidden);
    }

    const std::shared_ptr<Foundation::NSMutableDictionary> root =
        Foundation::NSMutableDictionary::createWithCapacity(quint64(kAllKeys.size()));
    for (const QString& key : kAllKeys)
        root->value(key, documentSetting(key)->write(*this).get());

    if (!root->writeToFile(package.child(kSettingsFile), std::int64_t(Foundation::NSPropertyListXMLFormat_v1_0), error))
        return false;

    writeDocumentIcon(error);
    if (helpManifest && helpManifest->changed())
        helpManifest->save(error);
    setNeedsSaving(0);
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
