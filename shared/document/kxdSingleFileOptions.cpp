/*
 * Turns two stored lists of relative paths into files beside an executable. Entries to sign are
 * dictionaries holding a path, while library paths are plain texts; to find files, both become a
 * list of texts that resolveRelative fills, joins to the base folder and checks on disk. The lists
 * are read from the dictionary at each call, so an edit shows at once. Problems with single
 * entries go to the caller's messages, whereas a null file, or a null replacer once there is a
 * text to fill, raises kx::NilObjectException.
 */
#include "shared/document/kxdSingleFileOptions.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/dynamicTextReplacement.h"

#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Dictionary.h"

namespace {

namespace sfoKeys = DocumentSettingsKeys::SingleFileOptions;

const QString& kIncludeWithCodesign = sfoKeys::kIncludeWithCodesign.key;
const QString& kRelativeLibraryPaths = sfoKeys::kRelativeLibraryPaths.key;

// An entry's relative path; an entry that is no dictionary has none.
QString entryPath(const kx::ns::Object* entry)
{
    const auto* dictionary = kx::ns::objectCast<const kx::ns::Dictionary>(entry);
    return dictionary ? Tarnkit::RadoValue(dictionary->objectForKey(sfoKeys::kRelativePath.key)).toString() : QString();
}

QString filled(dynamicTextReplacement* replacer, const QString& text)
{
    // Checked for each text rather than once per list, so an empty list gets through without a
    // replacer.
    if (!replacer)
        throw kx::NilObjectException(QStringLiteral("kxdSingleFileOptions: no text replacer for the relative paths"));
    return replacer->replace(text, QString());
}

// Each relative text, tokens filled, joined to `base`; the items that exist,
// a message for each that does not or cannot.
QList<kx::FileItem> resolveRelative(const QString& base, const QStringList& relatives, dynamicTextReplacement* replacer,
                                    QStringList& messages)
{
    QList<kx::FileItem> items;
    for (const QString& relative : relatives) {
        const QString replaced = filled(replacer, relative);
        // The base already ends in a slash, so plain joining is enough: /opt/tool/ and lib/a.dylib
        // give /opt/tool/lib/a.dylib. The blank test looks at the filled text, because a token may
        // be filled with nothing.
        const QString fullPath = base + replaced;
        // An entry without a path would name the base folder itself, and a
        // NUL cannot be part of a path: neither names a file to sign.
        if (replaced.trimmed().isEmpty() || fullPath.contains(QChar(u'\0'))) {
            messages.append(QStringLiteral("Relative library path invalid: \"%1\".").arg(fullPath));
            continue;
        }
        const kx::FileItem item(fullPath);
        if (item.exists())
            items.append(item);
        else
            messages.append(QStringLiteral("Relative library path doesn't exist: \"%1\".").arg(fullPath));
    }
    return items;
}

QString baseText(const kx::FileItem& file, const char* operation)
{
    if (!file)
        throw kx::NilObjectException(QStringLiteral("kxdSingleFileOptions.%1 has no file").arg(QLatin1String(operation)));
    // An executable /opt/tool/run gives /opt/tool/, the form resolveRelative relies on.
    return file.parent().nativePath() + QLatin1Char('/');
}

} // namespace

kxdSingleFileOptions::kxdSingleFileOptions(kx::ns::Object* handle) : DocumentDictionary(handle)
{
}

kx::ns::Object* kxdSingleFileOptions::additionalItemsToCodesign() const
{
    return objectForKey(kIncludeWithCodesign);
}

void kxdSingleFileOptions::setAdditionalItemsToCodesign(kx::ns::Object* array)
{
    kx::ns::Dictionary* dictionary = nativeDictionary();
    if (!dictionary)
        return;
    // An empty array is stored as such; only null drops the key. hasAdditionalItemsToCodesign
    // answers false either way.
    if (array)
        dictionary->setObject(kx::ns::Ref<kx::ns::Object>(array), kIncludeWithCodesign);
    else
        dictionary->removeObjectForKey(kIncludeWithCodesign);
}

bool kxdSingleFileOptions::hasAdditionalItemsToCodesign() const
{
    const auto* array = kx::ns::objectCast<const kx::ns::Array>(additionalItemsToCodesign());
    return array && array->count() > 0;
}

QString kxdSingleFileOptions::cleanFileName(const QString& name)
{
    QString clean;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Explicit ranges keep the test to ASCII, where a general letter test would let accented
        // letters through: "Über_Tool 2.1" becomes "berTool2.1". A name with no allowed character
        // gives an empty text.
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'-')
            clean.append(c);
    }
    return clean;
}

QList<kx::FileItem> kxdSingleFileOptions::additionalItemsToCodeSignAsFolderitems(const kx::FileItem& executable,
                                                                                 dynamicTextReplacement* replacer,
                                                                                 QStringList& messages) const
{
    // The executable is checked before the list is read, so a null one raises even without
    // entries.
    const QString base = baseText(executable, "additionalItemsToCodeSignAsFolderitems");
    const auto* entries = kx::ns::objectCast<const kx::ns::Array>(additionalItemsToCodesign());
    if (!entries)
        return {};
    QStringList relatives;
    // An entry that is no dictionary adds an empty text instead of being skipped, so
    // resolveRelative still sees it.
    for (const kx::ns::Ref<kx::ns::Object>& entry : entries->objects())
        relatives.append(entryPath(entry.get()));
    return resolveRelative(base, relatives, replacer, messages);
}

QStringList kxdSingleFileOptions::additionalItemsToCodeSignAsRelativePaths(dynamicTextReplacement* replacer,
                                                                          QStringList& messages) const
{
    Q_UNUSED(messages);
    QStringList paths;
    // Nothing is checked for blank text or presence on disk, so this list can be longer than the
    // one from additionalItemsToCodeSignAsFolderitems, and their positions need not match.
    if (const auto* entries = kx::ns::objectCast<const kx::ns::Array>(additionalItemsToCodesign()))
        for (const kx::ns::Ref<kx::ns::Object>& entry : entries->objects())
            paths.append(filled(replacer, entryPath(entry.get())));
    return paths;
}

std::optional<QStringList> kxdSingleFileOptions::relativeLibraryPaths() const
{
    if (!hasKey(kRelativeLibraryPaths))
        return std::nullopt;
    QStringList paths;
    // Each element is itself the path text, unlike the list to sign, where it is a dictionary
    // holding one.
    if (const auto* array = kx::ns::objectCast<const kx::ns::Array>(objectForKey(kRelativeLibraryPaths)))
        for (const kx::ns::Ref<kx::ns::Object>& element : array->objects())
            paths.append(Tarnkit::RadoValue(element).toString());
    return paths;
}

QList<kx::FileItem> kxdSingleFileOptions::listRelativeFilesForApplication(DocumentSourceApplication& application,
                                                                          dynamicTextReplacement* replacer,
                                                                          QStringList& messages) const
{
    const QString base = baseText(application.file(), "listRelativeFilesForApplication");
    const std::optional<QStringList> relatives = relativeLibraryPaths();
    if (!relatives)
        return {};
    return resolveRelative(base, *relatives, replacer, messages);
}

bool kxdSingleFileOptions::hasLibrariesToInclude() const
{
    // Only the stored list counts: a path whose file is missing still gives true, so
    // listRelativeFilesForApplication may return nothing all the same.
    const std::optional<QStringList> paths = relativeLibraryPaths();
    return paths && !paths->isEmpty();
}
