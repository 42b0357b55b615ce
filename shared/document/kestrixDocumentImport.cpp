// Taking over the previous product generation's per-application folder into
// a freshly made document: its settings file, both entitlement files, the
// credits file and the application icon, with one report line per step. The
// folder is only read.

#include "shared/document/BookmarkData.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/DocumentSigningServices.h"
#include "shared/document/StoredSettings.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"

#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/RegularFileOpen.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/CLocale.h"
#include "platform/core/WriteFully.h"
#include "platform/system/OwnWrite.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QFile>
#include <QStringList>

#include <cctype>
#include <cerrno>
#include <sys/stat.h>

namespace keys = DocumentSettingsKeys;

namespace {

// A nested dictionary of the old settings; another kind ends the import with
// a type error, as the old file is no supported input then.
std::shared_ptr<Foundation::NSDictionary> nested(const Foundation::NSDictionary& parent, const QString& key)
{
    // An absent key and a wrong kind are kept apart: absent gives null, so callers write "if
    // (const auto section = nested(...))" and skip a section the old file does not have. A string
    // where a dictionary belongs throws instead, and the message carries the key and the kind that
    // was found.
    kx::ns::Object* object = parent.objectForKey(key);
    if (!object)
        return nullptr;
    if (!object->isKindOfClass(kx::ns::Class::NSDictionary()))
        throw kx::TypeMismatchException(QStringLiteral("\"%1\" holds %2, where a dictionary belongs")
                                            .arg(key, storedSettings::kindOf(object)));
    return std::make_shared<Foundation::NSDictionary>(object, true);
}

// A deep mutable copy, so the document's tree holds containers it can change
// in place and shares nothing with the old folder's files.
std::shared_ptr<Foundation::NSMutableDictionary> mutableTree(const Foundation::NSDictionary& dictionary)
{
    // The reason of a failed clone stays in this local text and is not passed on. When clone gives
    // nothing, mutableCopy stands in, so the merge steps that call this have no failure to handle
    // here.
    QString error;
    std::shared_ptr<Foundation::NSMutableDictionary> copy = Foundation::NSMutableDictionary(dictionary.Handle(), true).clone(error);
    return copy ? copy : dictionary.mutableCopy();
}

kx::FileItem resolvedChild(const kx::FileItem& folder, const QString& name)
{
    // The old folder may hold an alias in place of a file. Callers test the result with isNull
    // before they read from it.
    return kx::FileItem::resolvingAlias(folder.child(name).nativePath());
}

// The side file `source` as a new file `name` beneath the held package:
// what stood at the name goes first as itself, and the copy is made with
// O_EXCL and no link followed, so only that file is written. The part
// written goes again when the copy fails.
bool copyIntoHeldPackage(const kx::FileItem& source, const kx::system::HeldFolder& package, const QString& name,
                         QString& reason)
{
    QFile input;
    if (!kx::openRegularFile(source.nativePath(), input, reason))
        return false;
    // The copy keeps the side file's permission bits, as the import always did.
    struct stat status {};
    // The low nine permission bits are taken over and the owner's read and write bits are added: a
    // source of 0444 asks for 0644, one of 0755 stays 0755. Set-user-ID and similar bits are
    // masked out. 0644 is the fallback when the source cannot be examined.
    const mode_t mode = ::fstat(input.handle(), &status) == 0 ? (status.st_mode & 0777) | 0600 : 0644;
    auto output = kx::system::createFreshFileIn(package.descriptor(), name, mode);
    if (!output) {
        reason = output.error();
        return false;
    }
    // Copies in pieces of 64 KiB, so a large file is not held in memory whole.
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(1 << 16);
        // QFile::read returns an empty array both at the end and on an error, so the error state
        // decides. Without this test a read that keeps failing before the end of the file would
        // keep the loop running.
        int failed = chunk.isEmpty() && input.error() != QFileDevice::NoError ? EIO : 0;
        if (failed == 0)
            failed = kx::writeFully(output->get(), chunk);
        if (failed != 0) {
            // EIO can come from either side. With an input error set, it stands for the failed
            // read and QFile's own text is used; otherwise the number came from the write and is
            // turned into the system's text.
            reason = failed == EIO && input.error() != QFileDevice::NoError ? input.errorString() : kx::systemErrorText(failed);
            (void)kx::system::removeOwnName(package.descriptor(), name);
            return false;
        }
    }
    return true;
}

} // namespace

kx::FileItem kestrixDocument::importDecodeBookmark(const QString& bookmarkText)
{
    const QByteArray bytes = bookmarkText.toUtf8();
    // A text of nine bytes or fewer has no data after the prefix. The prefix itself is cut off
    // without being looked at.
    if (bytes.size() <= 9)
        return {};
    const QByteArray hex = bytes.mid(9);
    // QByteArray::fromHex skips characters that are not hexadecimal instead of failing, so a
    // damaged text would decode to shifted or shortened data. One bad character therefore rejects
    // the whole text.
    for (const char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    const std::optional<QString> path = BookmarkData::path(QByteArray::fromHex(hex));
    if (!path)
        return {};
    const kx::FileItem item(*path);
    // A bookmark whose item is gone counts as no item at all, so callers need one isNull test and
    // do not store a path that leads nowhere.
    return item.exists() ? item : kx::FileItem();
}

// The settings file is the one required part. It is applied first, then the two entitlement files,
// then on request the side files; a failure in those later steps adds a report line and the import
// still returns true. For that reason `error` may hold a text after true, and the return value
// alone tells whether the import stands.
bool kestrixDocument::importKX3Document(const kx::FileItem& folder, QString& error, QString& logText,
                                        const std::shared_ptr<DocumentSourceApplication>& sourceApplication,
                                        bool withFiles)
{
    // A null folder is a mistake of the caller and not a bad import, so it raises an exception
    // instead of returning false.
    if (folder.isNull())
        throw kx::NilObjectException(QStringLiteral("kestrixDocument.importKX3Document was given no folder"));
    const kx::FileItem settingsFile = resolvedChild(folder, QStringLiteral("mainDataFile.plist"));
    if (settingsFile.isNull()) {
        error = QStringLiteral("No error given, but no dictionary either!");
        return false;
    }
    const std::shared_ptr<Foundation::NSDictionary> settings = Foundation::NSDictionary::createWithFile(settingsFile, error);
    if (!settings)
        return false;

    // Lines are gathered locally and reach `logText` at the very end, so a return of false leaves
    // the caller's text as it was.
    QStringList lines;
    lines << QStringLiteral("Opened the file \"%1\".").arg(Tarnkit::shortpath(settingsFile.nativePath()));

    // importSettings writes straight into the document as it goes. If "packaging" has the wrong
    // kind, the version number, signing, destination and cleaning values are already in place when
    // the exception arrives, and nothing here rolls them back. Exceptions of other types pass
    // through to the caller.
    try {
        importSettings(*settings, error, lines);
    } catch (const kx::TypeMismatchException& exception) {
        // The old file is no supported input then: the caller drops the
        // document, so nothing of it is kept.
        error = QStringLiteral("The settings file \"%1\" cannot be imported: %2.")
                    .arg(Tarnkit::shortpath(settingsFile.nativePath()), exception.message());
        return false;
    }

    const kx::FileItem mainEntitlements = resolvedChild(folder, QStringLiteral("mainApplication.entitlements"));
    const std::shared_ptr<Foundation::NSDictionary> mainRead =
        mainEntitlements.isNull() ? nullptr : Foundation::NSDictionary::createWithFile(mainEntitlements, error);
    if (mainRead) {
        // mergeIn gets a copy of its own from mutableTree, so nested arrays and dictionaries are
        // not shared with the object read from the file.
        mentitlements->mergeIn(mutableTree(*mainRead).get());
        lines << QStringLiteral("Imported \"%1\".").arg(mainEntitlements.nativePath());
    } else {
        lines << QStringLiteral("Failed to import \"mainApplication.entitlements\".");
    }

    // The unresolved item is kept beside the resolved one because the failure line below needs a
    // path to name, even when resolving gave nothing.
    const kx::FileItem inherited = folder.child(QStringLiteral("inheritedEntitlements.entitlements"));
    const kx::FileItem inheritedResolved = kx::FileItem::resolvingAlias(inherited.nativePath());
    const std::shared_ptr<Foundation::NSDictionary> inheritedRead =
        inheritedResolved.isNull() ? nullptr : Foundation::NSDictionary::createWithFile(inheritedResolved, error);
    if (inheritedRead) {
        entitlementsInherited->mergeIn(mutableTree(*inheritedRead).get());
        lines << QStringLiteral("Imported \"%1\".").arg(inheritedResolved.nativePath());
    } else {
        lines << QStringLiteral("Failed to import \"%1\".").arg(inherited.nativePath());
    }

    // These are the same two calls as in importKX3Files. A caller that passes true here must not
    // call that method as well, or the files are copied again and their bundle items appended a
    // second time.
    if (withFiles) {
        importFileIntoPackage(folder, QStringLiteral("Credits.rtf"), false, sourceApplication, error, lines);
        importFileIntoPackage(folder, QStringLiteral("applicationIcon.icns"), true, sourceApplication, error, lines);
    }

    logText = lines.join(QLatin1Char('\n'));
    return true;
}

// `logText` is replaced, not extended, so a caller that wants to keep the report of
// importKX3Document must save it first. If both copies fail, `error` names the icon, since the
// second failure overwrites the first.
void kestrixDocument::importKX3Files(const kx::FileItem& folder, QString& error, QString& logText,
                                     const std::shared_ptr<DocumentSourceApplication>& sourceApplication)
{
    QStringList lines;
    importFileIntoPackage(folder, QStringLiteral("Credits.rtf"), false, sourceApplication, error, lines);
    importFileIntoPackage(folder, QStringLiteral("applicationIcon.icns"), true, sourceApplication, error, lines);
    logText = lines.join(QLatin1Char('\n'));
}

// The old settings file's sections, each into its place in the document; a
// section of the wrong kind raises kx::TypeMismatchException.
void kestrixDocument::importSettings(const Foundation::NSDictionary& oldSettings, QString& error, QStringList& lines)
{
    const Foundation::NSDictionary* settings = &oldSettings;
    if (const auto versionNumber = nested(*settings, QStringLiteral("versionNumber"))) {
        // Two old values fold into one new number: format 1 becomes 2, while format 0 becomes 1
        // with "alwaysApply" and 0 without it. Another format leaves versionNumberFormat as it
        // was.
        const qint64 format = versionNumber->value(QStringLiteral("format")).toInt64();
        if (format == 1)
            versionNumberFormat = 2;
        else if (format == 0)
            versionNumberFormat = versionNumber->value(QStringLiteral("alwaysApply")).toBool() ? 1 : 0;
        versionNumberIncludeStage = versionNumber->value(QStringLiteral("includeStage")).toBool();
    }

    if (const auto signing = nested(*settings, QStringLiteral("codesigning"))) {
        // The old and new numbers do not match, so each case is translated: 0 to 2, 1 to 3, 2 to
        // 0. Old value 3 gives the same sandbox setting as 0 but also changes the hardened runtime
        // value, starting from what the section holds now. An unknown number keeps the document's
        // setting.
        switch (signing->value(QStringLiteral("sandbox")).toInt64()) {
        case 0: mcodesigning->setAppSandbox(2); break;
        case 1: mcodesigning->setAppSandbox(3); break;
        case 2: mcodesigning->setAppSandbox(0); break;
        case 3:
            mcodesigning->setAppSandbox(2);
            mcodesigning->setHardenRuntime(Tarnkit::setBit(mcodesigning->hardenRuntime(), 16, false));
            break;
        default: break;
        }
        const QString label = signing->value(QStringLiteral("signingIdentity")).toString();
        if (!label.isEmpty()) {
            DocumentSigningServices* services = DocumentSigningServices::services();
            // The old file stores just a label, so the team has to be built from the certificate
            // of that name. There may be no services object; certificate and team then stay null.
            // A non-null certificate implies that services is set, which is what makes the newTeam
            // call on it valid.
            const std::shared_ptr<DocumentCertificate> certificate =
                services ? services->certificateNamed(label, error) : nullptr;
            const std::shared_ptr<DocumentSigningTeam> team = certificate ? services->newTeam() : nullptr;
            // A missing certificate does not stop the import: it is reported, and the document
            // keeps its present team and channel.
            if (!team) {
                lines << QStringLiteral("Failed to obtain the signing identifier \"%1\".").arg(label);
            } else {
                team->setName(certificate->subjectOrganization());
                team->setID(certificate->subjectOrganizationalUnit());
                team->update();
                mcodesigning->setTeam(team);
                // The channel is derived from the certificate's issuer: 1 for the Developer ID
                // authority, 2 for any other. It goes through setChannel, not the field, so that
                // the change is announced.
                setChannel(certificate->issuedBy() == QLatin1String("Developer ID Certification Authority") ? 1 : 2);
                lines << QStringLiteral("Imported code signing identity \"%1\".").arg(label);
            }
        }
    }

    if (settings->hasKey(QStringLiteral("customWrapToLocation"))) {
        const kx::FileItem location = importDecodeBookmark(settings->value(QStringLiteral("customWrapToLocation")).toString());
        // When the bookmark leads to no existing item, neither path nor options are touched. The
        // two belong together: options that say "to folder" need the path written just before
        // them.
        if (!location.isNull()) {
            destination->value(keys::Destination::kPath.key, kx::ns::String::make(location.nativePath()).get());
            const quint64 options = keys::Destination::kToFolder | keys::Destination::kUseSubfolder;
            destination->value(keys::Destination::kOptions.key, kx::ns::Number::withInteger(qint64(options)).get());
            lines << QStringLiteral("Set destination to \"%1\".").arg(location.nativePath());
        }
    }

    if (const auto others = nested(*settings, QStringLiteral("others"))) {
        if (const auto cleaningSettings = nested(*others, QStringLiteral("cleaning"))) {
            // The one old choice fills both architecture lists, which the document keeps
            // separately for the web and the App Store. Other values leave both lists alone.
            if (cleaningSettings->value(QStringLiteral("cleanArchitecture")).toInt64() == 2) {
                mcleaning->setAllowedArchitecturesWeb(QStringLiteral("x86_64"));
                mcleaning->setAllowedArchitecturesAppStore(QStringLiteral("x86_64"));
            }
            if (const auto languages = nested(*cleaningSettings, QStringLiteral("cleanTheseLanguages"))) {
                QStringList codes;
                // The dictionary's keys carry the languages; the values are not read.
                for (const QString& key : languages->nativeDictionary()->keys()) {
                    QString code = key;
                    // A key such as "de.lproj" becomes "de"; 6 is the length of ".lproj". A key
                    // without that ending is taken as it is.
                    const int lproj = code.indexOf(QStringLiteral(".lproj"));
                    if (lproj >= 0)
                        code.remove(lproj, 6);
                    codes << code;
                }
                // Each code gets a space of its own on both sides, hence the double space in the
                // join: "de" and "fr" give " de  fr ". A search for " de " then finds the whole
                // code and not part of a longer one.
                mcleaning->setLanguagePacksRemoveByCode(QLatin1Char(' ') + codes.join(QStringLiteral("  ")) + QLatin1Char(' '));
            }
        }
        if (const auto manualControl = nested(*others, QStringLiteral("manualControl"))) {
            for (const QString& key : manualControl->nativeDictionary()->keys()) {
                const auto entry = nested(*manualControl, key);
                const qint64 action = entry ? entry->value(QStringLiteral("action")).toInt64() : 0;
                // Translates the old action number to the new option value: 2 to 512, 3 to 1024, 7
                // to 256. Anything else gives 0, and the path is still added with that 0, so no
                // entry of the old list is dropped.
                const qint64 options = action == 2 ? 512 : action == 3 ? 1024 : action == 7 ? 256 : 0;
                const kx::ns::Ref<kx::ns::Dictionary> modification = kx::ns::Dictionary::makeMutable();
                modification->setObject(kx::ns::String::make(key), keys::BundleModifications::kPath.key);
                modification->setObject(kx::ns::Number::withInteger(options), keys::BundleModifications::kOptions.key);
                bundleModifications->addObject(modification.get());
            }
        }
    }

    if (const auto packaging = nested(*settings, QStringLiteral("packaging"))) {
        if (packaging->hasKey(QStringLiteral("cleanReplacementCharacter")))
            mpacking->setNameCleaningReplacementChar(packaging->value(QStringLiteral("cleanReplacementCharacter")).toString());
        // nameCleaning is a sum of flags: 1 and 2 from the keys tested here, and one of 4, 8, 16
        // or 32 for the case adjustment. Starting from 0, both keys with case adjustment 2 give 2
        // + 1 + 8 = 11. Addition equals setting a flag only while that flag is not yet in the
        // value, so each may be added once.
        if (packaging->hasKey(QStringLiteral("preserveAccents")))
            mpacking->setNameCleaning(mpacking->nameCleaning() + 2);
        if (packaging->hasKey(QStringLiteral("cleanFileName")))
            mpacking->setNameCleaning(mpacking->nameCleaning() + 1);
        switch (packaging->value(QStringLiteral("cleanCaseAdjustment")).toInt64()) {
        case 1: mpacking->setNameCleaning(mpacking->nameCleaning() + 4); break;
        case 2: mpacking->setNameCleaning(mpacking->nameCleaning() + 8); break;
        case 3: mpacking->setNameCleaning(mpacking->nameCleaning() + 16); break;
        case 4: mpacking->setNameCleaning(mpacking->nameCleaning() + 32); break;
        default: break;
        }
        // One old number stands for a combination of formats: 1 installer, 2 zip, 4 DMG, 3
        // installer and zip, 5 installer and DMG, 6 zip and DMG. The three tests are independent,
        // so 5 passes the first and the third. Other numbers switch nothing on, and no format is
        // switched off here.
        const qint64 packageType = packaging->value(QStringLiteral("packageType")).toInt64();
        if (packageType == 1 || packageType == 3 || packageType == 5) {
            mpacking->setMakeAppleInstaller(true);
            lines << QStringLiteral("make installer package");
        }
        if (packageType == 2 || packageType == 3 || packageType == 6) {
            mpacking->setMakeZipFile(true);
            lines << QStringLiteral("make zip file");
        }
        if (packageType == 4 || packageType == 5 || packageType == 6) {
            mpacking->setMakeDMGFile(true);
            mpacking->setDMGGenerator(kxdPacking::DMGCanvas);
            lines << QStringLiteral("make DMG via DMG Canvas");
            if (packaging->hasKey(QStringLiteral("DMGCanvasTemplate"))) {
                const kx::FileItem templateFile =
                    importDecodeBookmark(packaging->value(QStringLiteral("DMGCanvasTemplate")).toString());
                // A template that cannot be found leaves the DMG format and its generator set;
                // just the template path and its report line are left out.
                if (!templateFile.isNull()) {
                    mpacking->setDMGCanvasTemplate(templateFile.nativePath());
                    lines << QStringLiteral("Set DMG Canvas Template to \"%1\".").arg(templateFile.nativePath());
                }
            }
        }
        // The footer is appended to the package name the document already has, so running the
        // import twice on one document would append it twice.
        if (packaging->hasKey(QStringLiteral("fileNameFooter")))
            mpacking->setPackageName(mpacking->packageName() + packaging->value(QStringLiteral("fileNameFooter")).toString());
    } else {
        lines << QStringLiteral("No packing information found.");
    }

    // This section is read last, so a wrong kind here rejects the import after the other sections
    // were applied. The failure line below is for a file without the section.
    if (const auto plistValues = nested(*settings, QStringLiteral("plistValues"))) {
        minfoPlist->mergeIn(mutableTree(*plistValues).get());
        lines << QStringLiteral("Imported Plist entries");
    } else {
        lines << QStringLiteral("Failed to import Info.plist entries");
    }

}

// Copies a side file of the old folder into the package and adds it as a
// bundle item; an item is added only for a copy that is really there.
void kestrixDocument::importFileIntoPackage(const kx::FileItem& folder, const QString& name, bool isIcon,
                                            const std::shared_ptr<DocumentSourceApplication>& sourceApplication,
                                            QString& error, QStringList& lines)
{
    const kx::FileItem source = resolvedChild(folder, name);
    // The side files are optional, so a missing one is passed over without a report line or an
    // error.
    if (source.isNull() || !source.exists())
        return;
    kx::FileItem package = file();
    QString reason;
    bool copied = false;
    if (package.isNull()) {
        reason = QStringLiteral("the document has no package folder");
    } else {
        // The package of a new document may not be on disk yet. It is made inside its held parent
        // folder; if that does not work, holding the package below fails in turn and supplies the
        // reason.
        if (!package.exists()) {
            if (const auto above = DataFolderPlaces::hold(package.parent(), false))
                package.createFolderIn(above->descriptor());
        }
        // Written beneath the package as held: an earlier copy at the name
        // goes as itself, and a link put there is not written through.
        if (const auto held = DataFolderPlaces::hold(package, false))
            copied = copyIntoHeldPackage(source, *held, name, reason);
        else
            reason = held.error();
        // Makes sure the error text below does not end in an empty reason.
        if (!copied && reason.isEmpty())
            reason = QStringLiteral("the copy failed");
    }
    // The report line names just the file, while `error` also carries the reason. Returning here
    // keeps the bundle's items free of one whose file is not in the package.
    if (!copied) {
        lines << QStringLiteral("Failed to import \"%1\".").arg(name);
        error = QStringLiteral("Failed to import \"%1\": %2").arg(name, reason);
        return;
    }

    const auto item = std::make_shared<kxdBundleItem>();
    // The path is the bare file name, relative to the package, and not the place in the old
    // folder.
    item->setPath(name);
    item->setDestination(kxdBundleItem::Resources);
    item->setOptions(isIcon ? 69 : 68);
    if (isIcon) {
        item->setIconLabel(QStringLiteral("Application Icon"));
        // Without a source application, or without its info, the item keeps its default for the
        // rename.
        if (sourceApplication) {
            if (const std::shared_ptr<Foundation::NSMutableDictionary> info = sourceApplication->info()) {
                // The icon takes the name the application's own Info.plist refers to, with the
                // extension of the copied file. Both "AppIcon" and "AppIcon.icns" give
                // "AppIcon.icns", since an extension already there is removed first.
                const QString iconFile = info->value(QStringLiteral("CFBundleIconFile")).toString();
                item->setRename(Tarnkit::nameWithoutExtension(iconFile) + QLatin1Char('.') + Tarnkit::nameExtension(name));
            }
        }
    }
    mbundleContents->append(item);
}
