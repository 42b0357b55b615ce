// What other parts ask of the document instead of looking into its package
// or combining its settings with the source application themselves. Nothing
// is cached: every call looks at the current settings and the disk again.

#include "shared/document/DocumentDestination.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentHelpManifest.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/ApplicationFolders.h"
#include "platform/system/StateRoot.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"

using namespace DocumentSettingsKeys;

namespace {

// Turns a document without a package into an exception naming the calling method, so that callers
// can go straight on to child() without a check of their own.
kx::FileItem requirePackage(const kx::FileItem& package, const char* operation)
{
    if (package.isNull())
        throw kx::NilObjectException(QStringLiteral("kestrixDocument.%1 has no package folder").arg(QLatin1String(operation)));
    return package;
}

// A null item stays null instead of having its path resolved. The result can be null for a real
// item too, so callers test it before use.
kx::FileItem followed(const kx::FileItem& item)
{
    return item.isNull() ? kx::FileItem() : kx::FileItem::resolvingAlias(item.nativePath());
}

} // namespace

// An item of the bundle contents flagged as application icon wins over the source application's
// own icon, and the first flagged one ends the search. A null item means there is no icon to show,
// but a source app bundle whose info is nil throws.
kx::FileItem kestrixDocument::applicationIconFile()
{
    for (std::uint64_t index = 0; index < mbundleContents->count(); ++index) {
        const std::shared_ptr<kxdBundleItem> item = mbundleContents->item(index);
        if (Tarnkit::hasBitSet(item->options(), kxdBundleItem::kApplicationIcon))
            return item->file();
    }
    if (!sourceApp || sourceApp->file().isNull())
        return {};
    if (sourceApp->type() != DocumentSourceApplication::appBundle)
        return {};
    const std::shared_ptr<Foundation::NSMutableDictionary> info = sourceApp->info();
    if (!info)
        throw kx::NilObjectException(QStringLiteral("kestrixDocument.applicationIconFile: the source's Info.plist is nil"));
    QString name = info->value(QStringLiteral("CFBundleIconFile")).toString();
    // The plist may name the icon with or without its extension: "AppIcon" becomes "AppIcon.icns",
    // while "AppIcon.icns" stays as it is. right(5) gives the whole text when the name is shorter
    // than that, so short names need no special case.
    if (!Tarnkit::sameText(name.right(5), QStringLiteral(".icns")))
        name += QStringLiteral(".icns");
    const kx::FileItem resources = sourceApp->resourcesFolder();
    if (resources.isNull())
        return {};
    return followed(resources.child(name));
}

kx::FileItem kestrixDocument::logFilePreviousSession()
{
    const kx::FileItem package = file();
    if (package.isNull())
        return {};
    // The program's own Logs folder, reached beneath its held support folder
    // and made there when missing: a link at its name is refused and said
    // once, so no log is read or written through it.
    const auto support = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
    // When the support folder could not be opened, its error is carried over into `held`, so one
    // check below handles both failures.
    auto held = support ? kx::system::HeldFolder::openSubFolder(*support, QStringLiteral("Logs"), true)
                        : kx::Expected<kx::system::HeldFolder>(kx::unexpected(support.error().line));
    if (!held) {
        kx::system::StateRoot::sayOnce(QStringLiteral("The session logs are not kept: ") + held.error());
        return {};
    }
    const kx::FileItem logs(held->path());
    // The identifier comes from the settings file: it must not lead the log
    // out of the Logs folder.
    QString identifier = UUID;
    // With the separators replaced, an identifier such as "../x" becomes ".._x" and stays a single
    // file name.
    identifier.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(u'\0'), QLatin1Char('_'));
    // Identifier and package name are joined without a separator: "AB12" and a package "Demo.ext"
    // give "AB12Demo.log". Renaming the package therefore leads to another log file.
    return logs.child(identifier + Tarnkit::nameWithoutExtension(package.name()) + QStringLiteral(".log"));
}

// The path is used just as stored in the script generator settings; neither its existence nor its
// folder is checked here.
kx::FileItem kestrixDocument::logFileDebugging()
{
    if (!scriptGeneratorSettings)
        return {};
    const QString path = scriptGeneratorSettings->value(QStringLiteral("debugLogPath")).toString();
    if (path.isEmpty())
        return {};
    return kx::FileItem(path);
}

// The credits file is preferred when it exists. Otherwise the second place is returned whether or
// not anything is there, so the caller has to check for existence.
kx::FileItem kestrixDocument::fileCredits()
{
    const kx::FileItem package = requirePackage(file(), "fileCredits");
    const kx::FileItem rtf = package.child(kCreditsFile);
    return rtf.exists() ? rtf : package.child(kCreditsPackage);
}

kx::FileItem kestrixDocument::fileNotes()
{
    return requirePackage(file(), "fileNotes").child(kNotesFile);
}

kx::FileItem kestrixDocument::packingAdditionalItemsFolder()
{
    return requirePackage(file(), "packingAdditionalItemsFolder").child(kPackingAdditionalItemsFolder);
}

// Leaves the document with a manifest tied to the package's manifest file, provided a factory is
// registered or a manifest is already held.
void kestrixDocument::helpmanifestLoad()
{
    const kx::FileItem manifestFile = followed(requirePackage(file(), "helpmanifestLoad").child(kHelpManifestFile));
    DocumentHelpManifest::Factory* factory = DocumentHelpManifest::factory();
    if (!manifestFile.isNull() && manifestFile.exists())
        helpManifest = factory ? factory->createWithFile(manifestFile) : nullptr;
    // Reached with nothing held when the file is missing or could not be loaded. A manifest
    // already in memory is kept if the package has no manifest file.
    if (!helpManifest && factory)
        helpManifest = factory->makeNew();
    if (helpManifest)
        helpManifest->setFile(manifestFile);
}

// A null result always comes with a text in `error`. The chosen folder is used if the destination
// is set to one; otherwise the result is the folder that holds the source application.
kx::FileItem kestrixDocument::destinationFolderExcludingSubFolder(QString& error)
{
    const DocumentDestination chosen = DocumentDestination::of(*this);
    if (chosen.toFolder()) {
        if (const std::optional<kx::FileItem> folder = chosen.chosenFolder())
            return *folder;
        error = QStringLiteral("Invalid path: \"%1\".").arg(chosen.path());
        return {};
    }
    if (!sourceApp || sourceApp->file().isNull()) {
        error = QStringLiteral("Unable to determine the destination");
        return {};
    }
    return sourceApp->file().parent();
}

// An override hides the source's value even when it is blank: with " " stored in the document the
// answer is false, whatever the source's Info.plist holds. The source is asked only if the
// document lacks the key.
bool kestrixDocument::hasInfoPlistValue(const QString& key)
{
    kx::ns::Object* object = minfoPlist->objectForKey(key);
    if (!object && sourceApp) {
        if (const std::shared_ptr<Foundation::NSMutableDictionary> info = sourceApp->info())
            object = info->objectForKey(key);
    }
    if (!object)
        return false;
    return !Tarnkit::RadoValue(object).toString().trimmed().isEmpty();
}

// Starts from the source bundle's Info.plist, read anew from disk rather than taken from
// sourceApp->info(), so merging does not alter the dictionary the source application holds.
std::shared_ptr<Foundation::NSMutableDictionary> kestrixDocument::mergedPlist()
{
    std::shared_ptr<Foundation::NSMutableDictionary> merged;
    if (sourceApp && sourceApp->isAppBundle() && !sourceApp->file().isNull()) {
        const kx::FileItem contents = followed(sourceApp->file().child(QStringLiteral("Contents")));
        const kx::FileItem plist = contents.isNull() ? kx::FileItem() : followed(contents.child(QStringLiteral("Info.plist")));
        if (plist.isNull())
            Tarnkit::log(QStringLiteral("kestrixDocument.mergedPlist unable to find the \"Info.plist\" file."));
        else
            merged = Foundation::NSMutableDictionary::createWithFile(plist);
    }
    // Also covers a source that is no app bundle and a plist that could not be read: the overrides
    // then make up the whole result.
    if (!merged)
        merged = Foundation::NSMutableDictionary::createWithCapacity(1);
    // The result goes to other code that may change it; it gets copies of the
    // overrides' nested containers, not the document's own.
    QString error;
    const std::shared_ptr<Foundation::NSMutableDictionary> overrides = minfoPlist->clone(error);
    if (overrides) {
        merged->mergeIn(overrides.get());
    } else {
        // A failed copy is only logged; the overrides are still merged, so the result does not
        // lack them.
        Tarnkit::log(QStringLiteral("kestrixDocument.mergedPlist unable to copy the Info.plist values: ") + error);
        merged->mergeIn(minfoPlist.get());
    }
    return merged;
}

// Tries the document's override, then the source's own identifier, and composes one only for a
// source that is not an app bundle. Unlike in hasInfoPlistValue, a blank override falls through to
// the source.
QString kestrixDocument::identifierForCodesigningAndNotarization()
{
    const QString overridden = minfoPlist->value(QStringLiteral("CFBundleIdentifier")).toString();
    if (!overridden.trimmed().isEmpty())
        return overridden;
    if (!sourceApp)
        return {};
    const std::shared_ptr<Foundation::NSMutableDictionary> info = sourceApp->info();
    if (!info)
        return {};
    const QString own = info->value(QStringLiteral("CFBundleIdentifier")).toString();
    if (!own.trimmed().isEmpty())
        return own;
    // No identifier is invented for an app bundle; the caller gets an empty text.
    if (sourceApp->isAppBundle())
        return {};
    if (!msingleFileOptions)
        throw kx::NilObjectException(QStringLiteral("kestrixDocument.identifierForCodesigningAndNotarization has no single-file options"));
    // For a prefix "com.example" and a file "tool.sh", the cleaned form of "tool" is appended to
    // "com.example.".
    return msingleFileOptions->identifierPrefix() + QLatin1Char('.')
        + kxdSingleFileOptions::cleanFileName(Tarnkit::nameWithoutExtension(sourceApp->file()));
}

// Needs the packing settings to be present; createWithFile sets them to null for Build::Helper.
bool kestrixDocument::packingIncludeAdditionalItemsForFormat(qint64 formats)
{
    return Tarnkit::hasBitSet(quint64(mpacking->additionalFilesIncludeForFormat()), quint64(formats));
}

// Concerns sources that are not app bundles: for "/a/tool" the signature folder is looked for
// beside it, at "/a/_CodeSignature". Null means there is nothing to take along.
kx::FileItem kestrixDocument::additionalItemsCodeSignature()
{
    if (!sourceApp)
        return {};
    const kx::FileItem source = sourceApp->file();
    if (source.isNull() || !source.exists() || sourceApp->isAppBundle())
        return {};
    const kx::FileItem signature = source.parent().child(QStringLiteral("_CodeSignature"));
    return signature.exists() ? signature : kx::FileItem();
}
