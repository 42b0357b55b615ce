// The Info.plist's exported type declarations and document types. The first
// walk fills a map of the identifiers the application exports and of the
// file-name extensions they declare (each to its identifier); the second
// reads it to tell which document types the application owns. Entries and
// list elements of another kind than the format's are passed over.
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/document/preflight/InfoPlistText.h"

#include "shared/kit/LetterCase.h"
#include "shared/kit/NSMutableDictionary.h"

#include <QStringList>

namespace {

// Checks the type declarations of the application's Info.plist and predicts the handler rank of
// each document type. The two methods share one map passed in by the caller: the exported
// declarations have to be walked first, since the document types are judged owned or not by
// looking up their content types and extensions in it. Both only read the property list and report
// findings at caution or note level, so nothing here stops the wrap by itself. Without a property
// list both return silently.
const QString kExportedFunction = QStringLiteral("kx4CheckingThread.checkInfoPlist_exportedUTIs");
const QString kDocumentFunction = QStringLiteral("kx4CheckingThread.checkInfoPlist_docTypes");

// Name spaces of the system and of other makers: such types are imported.
const QStringList kReservedPrefixes = {QStringLiteral("public."), QStringLiteral("com.apple."),
                                       QStringLiteral("com.adobe."), QStringLiteral("com.microsoft."),
                                       QStringLiteral("com.compuserve.")};
// The finding about CFBundleTypeRole spells out these same words, so a change here needs the same
// change in that message.
const QStringList kRoles = {QStringLiteral("Editor"), QStringLiteral("Viewer"), QStringLiteral("Shell"),
                            QStringLiteral("QLGenerator"), QStringLiteral("None")};
const QStringList kRanks = {QStringLiteral("Owner"), QStringLiteral("None"), QStringLiteral("Alternate"),
                            QStringLiteral("Default")};

// The comparison ignores letter case, so "editor" passes as "Editor". An empty value matches
// nothing and is reported by the callers.
bool isOneOf(const QString& value, const QStringList& known)
{
    for (const QString& candidate : known)
        if (Tarnkit::sameText(value, candidate))
            return true;
    return false;
}

} // namespace

// Adds to the map without clearing it. A declaration of "org.example.note" with the extension
// "note" leaves two entries, "org.example.note" and "note", both with the value
// "org.example.note".
void kx4CheckingThread::checkInfoPlist_exportedUTIs(kx::Dictionary& exportedTypes)
{
    const kx::ns::Dictionary* plist = infoPlistText::dictionary(bundlePlist.get());
    if (!plist)
        return;
    const auto declarations = infoPlistText::elements(plist->borrowObjectForKey(QStringLiteral("UTExportedTypeDeclarations")));
    // The index serves only to name a declaration that has no identifier. It counts from zero, so
    // the first one is reported as "Item 0".
    for (qsizetype index = 0; index < declarations.size(); ++index) {
        const kx::ns::Dictionary* declaration = infoPlistText::dictionary(declarations[index].get());
        if (!declaration)
            continue;
        const QString identifier = infoPlistText::text(declaration, QStringLiteral("UTTypeIdentifier"));
        if (infoPlistText::isBlank(identifier)) {
            addError(QStringLiteral("Item ") + QString::number(index)
                         + QStringLiteral(" of the UTExportedTypeDeclarations needs a UTTypeIdentifier."),
                     QString(), FindingLevel::caution, kExportedFunction);
            // Without an identifier there is nothing to map the extensions to, so they are left
            // out and cannot make a document type owned.
            continue;
        }
        if (infoPlistText::isBlank(infoPlistText::text(declaration, QStringLiteral("UTTypeDescription"))))
            addError(QStringLiteral("Item \"") + identifier
                         + QStringLiteral("\" of the UTExportedTypeDeclarations needs a UTTypeDescription."),
                     QString(), FindingLevel::caution, kExportedFunction);
        // Entered before the prefix test, so a type in a reserved name space draws a caution but
        // still counts as exported when the document types are judged.
        exportedTypes.setValue(identifier, identifier);
        for (const QString& prefix : kReservedPrefixes) {
            if (Tarnkit::startsWithText(identifier, prefix)) {
                addError(QStringLiteral("UTI \"") + identifier
                             + QStringLiteral("\" should be in UTImportedTypeDeclarations and not UTExportedTypeDeclarations"),
                         QString(), FindingLevel::caution, kExportedFunction);
                // One finding per identifier is enough, so the first matching prefix ends the
                // search.
                break;
            }
        }

        const kx::ns::Dictionary* tags =
            infoPlistText::dictionary(declaration->borrowObjectForKey(QStringLiteral("UTTypeTagSpecification")));
        // The tag may be a single string or a list of strings, and both forms are handled below.
        // An extension declared by two types ends up with the identifier of the later one.
        const kx::ns::Object* extensions = tags ? tags->borrowObjectForKey(QStringLiteral("public.filename-extension")) : nullptr;
        QString extension;
        if (const auto* single = dynamic_cast<const kx::ns::String*>(extensions))
            exportedTypes.setValue(single->value(), identifier);
        for (const auto& element : infoPlistText::elements(extensions))
            if (infoPlistText::stringElement(element, extension))
                exportedTypes.setValue(extension, identifier);
    }
}

// Takes the map by plain reference but only looks things up in it. With an empty map no type is
// owned, and no missing content type is suggested.
void kx4CheckingThread::checkInfoPlist_docTypes(kx::Dictionary& exportedTypes)
{
    const kx::ns::Dictionary* plist = infoPlistText::dictionary(bundlePlist.get());
    if (!plist)
        return;
    for (const auto& element : infoPlistText::elements(plist->borrowObjectForKey(QStringLiteral("CFBundleDocumentTypes")))) {
        const kx::ns::Dictionary* type = infoPlistText::dictionary(element.get());
        if (!type)
            continue;
        const QString name = infoPlistText::text(type, QStringLiteral("CFBundleTypeName"));
        const QString role = infoPlistText::text(type, QStringLiteral("CFBundleTypeRole"));
        const QString rank = infoPlistText::text(type, QStringLiteral("LSHandlerRank"));
        const QString prefix = QStringLiteral("CFBundleDocumentTypes.") + name;
        // One match is enough, through either a content type or an extension. It is reset for each
        // document type and decides the rank suggested at the end.
        bool owned = false;
        QString firstContentType;
        QString item;

        for (const auto& contentType : infoPlistText::elements(type->borrowObjectForKey(QStringLiteral("LSItemContentTypes")))) {
            if (!infoPlistText::stringElement(contentType, item))
                continue;
            // Only tested for being empty: it tells the extension loop whether this type names any
            // content type at all.
            if (firstContentType.isEmpty())
                firstContentType = item;
            if (exportedTypes.hasKey(item))
                owned = true;
        }
        for (const auto& extension : infoPlistText::elements(type->borrowObjectForKey(QStringLiteral("CFBundleTypeExtensions")))) {
            if (!infoPlistText::stringElement(extension, item))
                continue;
            // The map is searched without the leading dot, so ".note" is looked up as "note". Only
            // one dot is removed.
            if (item.startsWith(QLatin1Char('.')))
                item.remove(0, 1);
            if (!exportedTypes.hasKey(item))
                continue;
            // Suggests the identifier that exports this extension, and only when the type lists no
            // content type of its own. Each matching extension gives its own note.
            if (firstContentType.isEmpty())
                addError(prefix + QStringLiteral(".LSItemContentTypes should include \"")
                             + exportedTypes.value(item).toString() + QLatin1Char('"'),
                         QString(), FindingLevel::note, kDocumentFunction);
            owned = true;
        }

        if (!isOneOf(role, kRoles))
            addError(prefix
                         + QStringLiteral(".CFBundleTypeRole should be \"Editor\", \"Viewer\", \"Shell\", \"QLGenerator\" "
                                          "or \"None\"."),
                     QString(), FindingLevel::caution, kDocumentFunction);
        // A recognised rank is accepted as it stands, even where it disagrees with `owned`.
        // Otherwise ownership comes first: an owned type with the role "None" gets "Owner", an
        // unowned one with that role gets "None", and an unowned "Editor" gets "Alternate".
        if (!isOneOf(rank, kRanks)) {
            const QString chosen = owned                                     ? QStringLiteral("Owner")
                                   : Tarnkit::sameText(role, QStringLiteral("None")) ? QStringLiteral("None")
                                                                                     : QStringLiteral("Alternate");
            addError(QStringLiteral("Kestrix will set ") + prefix + QStringLiteral(".LSHandlerRank to \"") + chosen
                         + QStringLiteral("\", currently \"") + rank + QStringLiteral("\"."),
                     QString(), FindingLevel::note, kDocumentFunction);
        }
    }
}
