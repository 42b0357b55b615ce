// The working copy is a shallow copy of the application's dictionary, as the
// merges replace whole values; only the document-type list, whose entries get
// their ranks in place, is copied deeply first, so that neither the
// application's kept dictionary (which a scan run must leave alone) nor the
// document's template sees those writes.
#include "helper/edits/InfoPlistUpdate.h"

#include "helper/edits/DocumentTypeRanks.h"
#include "helper/edits/EditSupport.h"
#include "helper/run/InfoPlistOptions.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/bridge/FoundationStructures.h"
#include "shared/kit/NSArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/LetterCase.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

namespace kxhelper::edits {

namespace {

const QString kPlistKey = QStringLiteral("plist");
const QString kMinimumSystem = QStringLiteral("LSMinimumSystemVersion");

QString text(const Foundation::NSDictionary& dictionary, const QString& key)
{
    return dictionary.value(key).toString();
}

void setText(Foundation::NSMutableDictionary& dictionary, const QString& key, const QString& value)
{
    dictionary.value(key, Foundation::NSString(value).get());
}

// The document's template with its tokens replaced, or the template itself
// when it holds none; null (after an error record) when it cannot be had.
std::shared_ptr<Foundation::NSMutableDictionary> templateSource(kestrixDocument& document, const QString& infoPath)
{
    const auto documentTemplate = document.infoPlist();
    if (!documentTemplate)
        return nullptr;
    kx::ns::Ref<kx::ns::Error> error;
    const kx::MemoryBlock serialised =
        Foundation::NSDictionaryToString(documentTemplate->Handle(), Foundation::NSPropertyListXMLFormat_v1_0, error);
    if (!serialised) {
        kxErrorObject::printError(-1, kHelpModifyingBundle,
                                  QStringLiteral("Failed to update the plist as we couldn't do dynamic text replacement"),
                                  QString(), infoPath);
        return nullptr;
    }
    const QString xml = QString::fromUtf8(serialised.toByteArray());
    if (!document.textReplacer->needsReplacing(xml))
        return documentTemplate;

    const QString replaced = document.textReplacer->replaceWithXMLEncoding(xml);
    error = nullptr;
    const auto parsed = Foundation::NSDictionaryFromString(replaced, true, Foundation::NSPropertyListXMLFormat_v1_0, error);
    if (parsed && dynamic_cast<kx::ns::Dictionary*>(parsed.get()))
        return std::make_shared<Foundation::NSMutableDictionary>(parsed.get(), true);

    std::shared_ptr<kxErrorObject> record =
        error ? kxErrorObject::fromNSError(error.get(), kHelpModifyingBundle, infoPath)
              : std::make_shared<kxErrorObject>(-1, kHelpModifyingBundle, QString(), QString(), infoPath);
    record->message = QStringLiteral("Failed to update the plist as dynamic text replacement may have broken the data. "
                                     "NSDictionaryError: ")
                      + quoted(error ? error->localizedDescription() : QStringLiteral("The data is no dictionary."))
                      + QLatin1Char('.');
    record->print();
    return nullptr;
}

// Removes the keys whose value is a blank text, last key first.
void removeBlankTexts(const EditRun& run, Foundation::NSMutableDictionary& source)
{
    const auto* native = dynamic_cast<const kx::ns::Dictionary*>(source.Handle());
    if (!native)
        return;
    const QStringList keys = native->keys();
    for (qsizetype i = keys.size() - 1; i >= 0; --i) {
        const auto* value = dynamic_cast<const kx::ns::String*>(native->borrowObjectForKey(keys[i]));
        if (!value || !value->value().trimmed().isEmpty())
            continue;
        source.remove(keys[i]);
        run.printMessage(kPlistKey, QStringLiteral("Removed ") + quoted(keys[i])
                                   + QStringLiteral(" from the Kestrix plist for having a null entry."));
    }
}

void applyDefaults(const EditRun& run, Foundation::NSMutableDictionary& plist)
{
    const EditedApplication& application = *run.appToProcess;
    if (application.isAppBundle() && !plist.hasKey(QStringLiteral("CFBundleSupportedPlatforms"))) {
        plist.value(QStringLiteral("CFBundleSupportedPlatforms"),
                    kx::ns::Array::makeMutable({Foundation::NSString(QStringLiteral("MacOSX"))}).get());
        run.printMessage(kPlistKey, QStringLiteral("CFBundleSupportedPlatforms (MacOSX)"));
    }
    const bool applicationKind = application.isAppBundle() && application.subType() == 1;
    QList<std::pair<QString, QString>> whenAbsent = {
        {QStringLiteral("CFBundleSignature"), QStringLiteral("????")},
        {QStringLiteral("CFBundleInfoDictionaryVersion"), QStringLiteral("6.0")},
    };
    if (applicationKind)
        whenAbsent.append({QStringLiteral("CFBundleIconFile"), QStringLiteral("App.icns")});
    for (const auto& [key, value] : whenAbsent) {
        if (plist.hasKey(key))
            continue;
        setText(plist, key, value);
        run.printMessage(kPlistKey, key + QStringLiteral(" = ") + text(plist, key));
    }
    const QString packageType = QStringLiteral("CFBundlePackageType");
    if (applicationKind && !Tarnkit::sameText(text(plist, packageType), QStringLiteral("APPL"))) {
        setText(plist, packageType, QStringLiteral("APPL"));
        run.printMessage(kPlistKey, packageType + QStringLiteral(" = ") + text(plist, packageType));
    }
}

void applyAppStoreRules(const EditRun& run, Foundation::NSMutableDictionary& plist)
{
    const QString present = text(plist, kMinimumSystem);
    if (present.split(QLatin1Char('.')).size() > 2) {
        const auto version = Foundation::NSMakeOperatingSystemVersionFromString(present);
        QString rebuilt = QString::number(version.major) + QLatin1Char('.') + QString::number(version.minor);
        if (version.patch > 0)
            rebuilt += QLatin1Char('.') + QString::number(version.patch);
        if (!Tarnkit::sameText(rebuilt, present)) {
            setText(plist, kMinimumSystem, rebuilt);
            run.printMessage(kPlistKey, kMinimumSystem + QStringLiteral(" = ") + rebuilt);
        }
    }
    // A document without a submission section declares nothing.
    const auto submission = run.document->submission();
    const quint64 options = submission ? submission->options() : 0;
    if (Tarnkit::hasBitSet(options, 8)) {
        plist.value(QStringLiteral("ITSAppUsesNonExemptEncryption"), kx::ns::Number::withBool(false).get());
        run.printMessage(kPlistKey, QStringLiteral("ITSAppUsesNonExemptEncryption = NO"));
    }
}

} // namespace

kx::ns::Ref<kx::ns::Object> deepMutableCopy(const kx::ns::Object* object)
{
    if (const auto* array = dynamic_cast<const kx::ns::Array*>(object)) {
        auto copy = kx::ns::Array::makeMutable();
        for (const auto& element : array->objects())
            copy->addObject(deepMutableCopy(element.get()));
        return copy;
    }
    if (const auto* dictionary = dynamic_cast<const kx::ns::Dictionary*>(object)) {
        auto copy = kx::ns::Dictionary::makeMutable();
        for (const QString& key : dictionary->keys())
            copy->setObject(deepMutableCopy(dictionary->borrowObjectForKey(key)), key);
        return copy;
    }
    return kx::ns::Ref<kx::ns::Object>(const_cast<kx::ns::Object*>(object));
}

void propertyListUpdate(const EditRun& run)
{
    EditedApplication& application = *run.appToProcess;
    kestrixDocument& document = *run.document;
    const QString infoPath = application.InfoFile().nativePath();

    const auto info = application.info();
    if (!info) {
        kxErrorObject(-1, kHelpModifyingBundle, QStringLiteral("Unable to read the bundle's \"Info.plist\" file."),
                      QString(), infoPath)
            .print();
        return;
    }
    const std::shared_ptr<Foundation::NSMutableDictionary> plist = info->mutableCopy();

    const auto source = templateSource(document, infoPath);
    const QString ownMinimumSystem = text(*plist, kMinimumSystem);
    if (source) {
        removeBlankTexts(run, *source);
        plist->mergeIn(source.get());
    }
    if (run.additionalPlistEntries && *run.additionalPlistEntries)
        plist->mergeIn(run.additionalPlistEntries->get());

    if (Tarnkit::sameText(text(*plist, kMinimumSystem), QStringLiteral("Do Not Change"))) {
        setText(*plist, kMinimumSystem, ownMinimumSystem);
        run.printMessage(kPlistKey, QStringLiteral("LSMinimumSystemVersion Not modified ") + quoted(ownMinimumSystem)
                                   + QLatin1Char('.'));
    }

    // The document's version pair is written after the values passed on the
    // command line, so it wins over a passed version of its own.
    const auto versions = document.textReplacer->versionStrings();
    const QString shortVersion = versions.first;
    const QString bundleVersion = versions.second;

    if (run.passedPlistValues) {
        for (const kx::Variant& keyValue : run.passedPlistValues.keys()) {
            const QString key = keyValue.toString();
            if (application.isAppBundle() && Tarnkit::sameText(key, infoPlistOption::kFrameworkVersion))
                continue;
            const QString value = run.passedPlistValues.value(keyValue).toString();
            if (value.trimmed().isEmpty())
                continue;
            // A build script must not read the passed value as the one that stays.
            const QString documentValue = key == infoPlistOption::kShortVersion ? shortVersion
                                          : key == infoPlistOption::kBundleVersion ? bundleVersion
                                                                                             : QString();
            QString line = key + QStringLiteral(" added with the value ") + quoted(value);
            if (!documentValue.trimmed().isEmpty() && !Tarnkit::sameText(documentValue, value))
                line += QStringLiteral(", which the document's version ") + quoted(documentValue)
                        + QStringLiteral(" then replaces");
            run.printMessage(kPlistKey, line + QLatin1Char('.'));
            setText(*plist, key, value);
        }
    }
    for (const auto& [key, value] : {std::pair{QStringLiteral("CFBundleShortVersionString"), shortVersion},
                                     std::pair{QStringLiteral("CFBundleVersion"), bundleVersion}}) {
        const QString old = text(*plist, key);
        if (value.trimmed().isEmpty() || Tarnkit::sameText(value, old))
            continue;
        run.printMessage(kPlistKey, key + QLatin1Char(' ') + quoted(old) + QStringLiteral(" -> ") + quoted(value)
                                   + QLatin1Char('.'));
        setText(*plist, key, value);
    }

    applyDefaults(run, *plist);

    kx::Dictionary table;
    if (plist->hasKey(QStringLiteral("UTExportedTypeDeclarations")))
        propertyList_exportedUTIs(table, *plist);
    if (plist->hasKey(QStringLiteral("CFBundleDocumentTypes"))) {
        plist->value(QStringLiteral("CFBundleDocumentTypes"),
                     deepMutableCopy(plist->objectForKey(QStringLiteral("CFBundleDocumentTypes"))).get());
        propertyList_docTypes(run, table, *plist);
    }

    if (document.channel() == 2)
        applyAppStoreRules(run, *plist);

    if (run.isScan())
        return;
    application.setInfo(plist);
    if (!application.isAppBundle()) {
        run.printMessage(kPlistKey, QStringLiteral("[!] Not saved as we haven't coded how to save it yet."));
        return;
    }
    QString error;
    if (!application.writeplist(error)) {
        kxErrorObject::printError(-1, kHelpModifyingBundle, QStringLiteral("Unable to update the bundle plist: ") + error,
                                  QString(), infoPath);
        return;
    }
    run.printMessage(kPlistKey, QStringLiteral("Saved to ") + removeFirstText(infoPath, application.file().nativePath()));
}

} // namespace kxhelper::edits
