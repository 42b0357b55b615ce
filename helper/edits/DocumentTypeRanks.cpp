/*
 * Fills a lookup table with what the application exports and then ranks its document types by it,
 * so propertyList_exportedUTIs has to run before propertyList_docTypes with the same table. For an
 * export of com.example.note with the extension knote both texts become keys, and an unranked
 * document type listing either one gets Owner. Missing values read as empty text and anything but
 * an array as an empty list, so incomplete entries pass without an error.
 */
#include "helper/edits/DocumentTypeRanks.h"

#include "helper/edits/EditSupport.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"

namespace kxhelper::edits {

namespace {

QString textOf(const kx::ns::Object* object)
{
    return object ? Tarnkit::RadoValue(object).toString() : QString();
}

const kx::ns::Array* arrayOf(const kx::ns::Object* object)
{
    return dynamic_cast<const kx::ns::Array*>(object);
}

QList<kx::ns::Ref<kx::ns::Object>> elementsOf(const kx::ns::Object* object)
{
    const kx::ns::Array* array = arrayOf(object);
    return array ? array->objects() : QList<kx::ns::Ref<kx::ns::Object>>{};
}

// Content types and extensions are looked up in the same table, and one match among them is
// enough.
bool owned(const kx::ns::Dictionary& type, const kx::Dictionary& table)
{
    bool found = false;
    for (const auto& identifier : elementsOf(type.borrowObjectForKey(QStringLiteral("LSItemContentTypes"))))
        found = table.hasKey(textOf(identifier.get())) || found;
    for (const auto& element : elementsOf(type.borrowObjectForKey(QStringLiteral("CFBundleTypeExtensions")))) {
        QString extension = textOf(element.get());
        // Extensions are looked up without a leading dot: .knote is sought as knote.
        if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        found = table.hasKey(extension) || found;
    }
    return found;
}

} // namespace

void propertyList_exportedUTIs(kx::Dictionary& table, const Foundation::NSMutableDictionary& plist)
{
    for (const auto& element : elementsOf(plist.objectForKey(QStringLiteral("UTExportedTypeDeclarations")))) {
        const auto* declaration = dynamic_cast<const kx::ns::Dictionary*>(element.get());
        if (!declaration)
            continue;
        const QString identifier = textOf(declaration->borrowObjectForKey(QStringLiteral("UTTypeIdentifier")));
        // Without an identifier there is nothing to file the extensions under, so the whole
        // declaration is passed over.
        if (identifier.trimmed().isEmpty())
            continue;
        table.setValue(identifier, identifier);
        const auto* tags =
            dynamic_cast<const kx::ns::Dictionary*>(declaration->borrowObjectForKey(QStringLiteral("UTTypeTagSpecification")));
        if (!tags)
            continue;
        const kx::ns::Object* extensions = tags->borrowObjectForKey(QStringLiteral("public.filename-extension"));
        // The extension tag may be an array or one plain string.
        if (arrayOf(extensions)) {
            for (const auto& extension : elementsOf(extensions))
                table.setValue(textOf(extension.get()), identifier);
        } else if (dynamic_cast<const kx::ns::String*>(extensions)) {
            table.setValue(textOf(extensions), identifier);
        }
    }
}

void propertyList_docTypes(const EditRun& run, const kx::Dictionary& table, Foundation::NSMutableDictionary& plist)
{
    for (const auto& element : elementsOf(plist.objectForKey(QStringLiteral("CFBundleDocumentTypes")))) {
        // The entry is the object inside the plist itself, so setting the rank below changes the
        // plist without storing anything back.
        auto* type = dynamic_cast<kx::ns::Dictionary*>(element.get());
        if (!type)
            continue;
        // A rank already given stays; one of blanks alone counts as missing.
        if (!textOf(type->borrowObjectForKey(QStringLiteral("LSHandlerRank"))).trimmed().isEmpty())
            continue;
        QString rank = QStringLiteral("Alternate");
        // Ownership is tested before the role, so a type with the role None that names an exported
        // identifier still becomes Owner.
        if (owned(*type, table))
            rank = QStringLiteral("Owner");
        else if (Tarnkit::sameText(textOf(type->borrowObjectForKey(QStringLiteral("CFBundleTypeRole"))),
                                   QStringLiteral("None")))
            rank = QStringLiteral("None");
        type->setObject(Foundation::NSString(rank), QStringLiteral("LSHandlerRank"));
        run.printMessage(QStringLiteral("plist"),
                         QStringLiteral("CFBundleDocumentTypes.")
                             + textOf(type->borrowObjectForKey(QStringLiteral("CFBundleTypeName")))
                             + QStringLiteral(".LSHandlerRank = ") + quoted(rank) + QLatin1Char('.'));
    }
}

} // namespace kxhelper::edits
