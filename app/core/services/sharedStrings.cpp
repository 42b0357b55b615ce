/*
 * Supplies shared captions in a requested language and converts between native arrays and
 * delimited text. Each caption pairs a lookup key with its English text as a constant, and its
 * public function resolves that constant anew at every call, so no resolved text is kept here. The
 * two array functions are only loosely inverse: joining uses the delimiter it is given, while
 * splitting works out the delimiter from the text and trims the pieces.
 */
#include "app/core/services/sharedStrings.h"

#include "platform/core/LocalizedText.h"
#include "platform/foundation/String.h"
#include "shared/kit/RadoValue.h"

namespace sharedStrings {

namespace {

constexpr kx::LocalizedText privacyHelpTag(
    "sharedStrings.kPrivacyHelpTag",
    "Apple provides some examples of how to write a good privacy usage description.\n"
    "\n"
    "\u2705 \"The App adds delivery dates to your calendar\".\n"
    "\u274C \"Access to your calendar is needed for better experience.\"\n"
    "\u274C \"Allow access to your calendar.\"");
constexpr kx::LocalizedText captionHelp("sharedStrings.kCaptionHelp", "Help...");
constexpr kx::LocalizedText captionShowInFinder("sharedStrings.kCaptionShowInFinder", "Show In Finder");
constexpr kx::LocalizedText captionRemove("sharedStrings.kCaptionRemove", "Remove");
constexpr kx::LocalizedText captionModified("sharedStrings.kCaptionModified", "Modified");
constexpr kx::LocalizedText captionSize("sharedStrings.kCaptionSize", "Size");
constexpr kx::LocalizedText captionShowLog("sharedStrings.kCaptionShowLog", "Show Log");
constexpr kx::LocalizedText captionNotarize("sharedStrings.kCaptionNotarize", "Notarize");
constexpr kx::LocalizedText captionMoveToTrash("sharedStrings.kCaptionMoveToTrash", "Move to Trash");
constexpr kx::LocalizedText captionCancel("sharedStrings.kCaptionCancel", "Cancel");
constexpr kx::LocalizedText captionTrash("sharedStrings.kCaptionTrash", "Trash");
constexpr kx::LocalizedText captionDoNotCodeSign("sharedStrings.kCaptionDoNotCodeSign", "Do not code sign");
constexpr kx::LocalizedText captionDoNotChange("sharedStrings.kCaptionDoNotChange", "Do not change");
constexpr kx::LocalizedText captionMainEntitlements("sharedStrings.kCaptionMainEntitlements", "Main Entitlements");
constexpr kx::LocalizedText captionContainedWithTheDocument("sharedStrings.kCaptionContainedWithTheDocument",
                                                            "(Contained with the document)");
// The <name/> mark stands for the item's name; the accessor receives only a language, so putting
// the name in is left to its caller.
constexpr kx::LocalizedText captionAreYouSureYouWantToMoveToTrash(
    "sharedStrings.kCaptionAreYouSureYouWantToMoveToTrash", "Are you sure you want to move \"<name/>\" to the Trash?");

} // namespace

QString kPrivacyHelpTag(const QString& language) { return privacyHelpTag.text(language); }
QString kCaptionHelp(const QString& language) { return captionHelp.text(language); }
QString kCaptionShowInFinder(const QString& language) { return captionShowInFinder.text(language); }
QString kCaptionRemove(const QString& language) { return captionRemove.text(language); }
QString kCaptionModified(const QString& language) { return captionModified.text(language); }
QString kCaptionSize(const QString& language) { return captionSize.text(language); }
QString kCaptionShowLog(const QString& language) { return captionShowLog.text(language); }
QString kCaptionNotarize(const QString& language) { return captionNotarize.text(language); }
QString kCaptionMoveToTrash(const QString& language) { return captionMoveToTrash.text(language); }
QString kCaptionCancel(const QString& language) { return captionCancel.text(language); }
QString kCaptionTrash(const QString& language) { return captionTrash.text(language); }
QString kCaptionDoNotCodeSign(const QString& language) { return captionDoNotCodeSign.text(language); }
QString kCaptionDoNotChange(const QString& language) { return captionDoNotChange.text(language); }
QString kCaptionMainEntitlements(const QString& language) { return captionMainEntitlements.text(language); }
QString kCaptionContainedWithTheDocument(const QString& language) { return captionContainedWithTheDocument.text(language); }
QString kCaptionAreYouSureYouWantToMoveToTrash(const QString& language)
{
    return captionAreYouSureYouWantToMoveToTrash.text(language);
}

// Elements are joined as they are, without quoting or escaping: "a;b" and "c" joined with ";" give
// "a;b;c", which NSArrayFromDelimeteredString reads back as three elements. A null array gives an
// empty string, just as an empty array does.
QString NSArrayToDelimeteredString(const kx::ns::Array* array, const QString& delimiter)
{
    if (!array)
        return {};
    QStringList items;
    for (const kx::ns::Ref<kx::ns::Object>& element : array->objects())
        items.append(Tarnkit::RadoValue(element).toString());
    return items.join(delimiter);
}

// Splits at one kind of delimiter only, the first one present in the order semicolon, tab, comma,
// space. So "New York, Paris" splits at the comma and keeps the space inside "New York", and
// "a,b;c" gives "a,b" and "c". A line break is no delimiter.
kx::ns::Ref<kx::ns::Array> NSArrayFromDelimeteredString(const QString& text)
{
    // Stays empty when the text holds none of the four.
    QString delimiter;
    if (text.contains(QLatin1Char(';')))
        delimiter = QStringLiteral(";");
    else if (text.contains(QLatin1Char('\t')))
        delimiter = QStringLiteral("\t");
    else if (text.contains(QLatin1Char(',')))
        delimiter = QStringLiteral(",");
    else if (text.contains(QLatin1Char(' ')))
        delimiter = QStringLiteral(" ");
    // An empty delimiter must not reach split, which would cut the text between all its
    // characters. The whole text becomes the single piece instead, so an empty text gives an array
    // of one empty string, not an empty array.
    const QStringList pieces = delimiter.isEmpty() ? QStringList{text} : text.split(delimiter);
    kx::ns::Ref<kx::ns::Array> array = kx::ns::Array::makeMutable();
    // Trimming turns "a; b" into "a" and "b". Empty pieces are kept, so positions hold: "a,,b"
    // gives three elements, and a trailing delimiter adds an empty last one.
    for (const QString& piece : pieces)
        array->addObject(kx::ns::String::make(piece.trimmed()));
    return array;
}

} // namespace sharedStrings
