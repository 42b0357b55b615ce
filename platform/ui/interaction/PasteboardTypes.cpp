/*
 * Reads and writes QMimeData by type identifier through one table that pairs each known type with
 * a MIME format. Names without a slash are lower-cased and looked up there, and unknown ones get a
 * prefixed private format that can be turned back into the type. Reading goes further than the
 * table: hasType() and data() also derive text encodings, single URLs and PNG from other forms
 * held, and types() asks hasType() so that its list includes these. The two must accept the same
 * cases, or a listed type would read as empty. Nothing is cached between calls except the lookup
 * table.
 */
#include "platform/ui/interaction/PasteboardTypes.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

namespace kx::ui::pasteboard {

namespace {

const QString kUtf8Text = QStringLiteral("public.utf8-plain-text");
const QString kPlainText = QStringLiteral("public.plain-text");
const QString kUtf16Text = QStringLiteral("public.utf16-plain-text");
const QString kUtf16External = QStringLiteral("public.utf16-external-plain-text");
const QString kMacText = QStringLiteral("com.apple.traditional-mac-plain-text");
const QString kFileUrl = QStringLiteral("public.file-url");
const QString kUrl = QStringLiteral("public.url");
const QString kPng = QStringLiteral("public.png");
const QString kCustomPrefix = QStringLiteral("application/x-kx-uti.");

// Row order matters twice: types() reports in this order, and typeOfMimeFormat() returns the first
// row whose format matches.
struct Entry {
    const char* type;
    const char* mime;
};

// Types in the order types() lists them.
const Entry kEntries[] = {
    {"public.utf8-plain-text", "text/plain"},
    {"public.plain-text", "text/plain"},
    {"public.utf16-plain-text", "text/plain;charset=utf-16le"},
    {"public.utf16-external-plain-text", "text/plain;charset=utf-16"},
    {"com.apple.traditional-mac-plain-text", "text/plain;charset=macintosh"},
    {"public.file-url", "text/uri-list"},
    {"public.url", "text/uri-list"},
    {"public.png", "image/png"},
    {"public.tiff", "image/tiff"},
    {"public.jpeg", "image/jpeg"},
    {"com.compuserve.gif", "image/gif"},
    {"com.microsoft.bmp", "image/bmp"},
    {"public.html", "text/html"},
    {"public.rtf", "text/rtf"},
    {"com.adobe.pdf", "application/pdf"},
    {"public.svg-image", "image/svg+xml"},
    {"com.apple.icns", "image/x-icns"},
    {"public.xml", "application/xml"},
    {"public.json", "application/json"},
};

const QHash<QString, QString>& mimeOfType()
{
    // Built on the first call and then shared. Returning a reference keeps the iterator from
    // constFind() and the cend() it is compared with in the same hash.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const Entry& e : kEntries)
            t.insert(QString::fromLatin1(e.type), QString::fromLatin1(e.mime));
        return t;
    }();
    return table;
}

QString normalised(const QString& type)
{
    return type.toLower();
}

QList<QUrl> urlsOf(const QMimeData& data)
{
    return data.hasUrls() ? data.urls() : QList<QUrl>();
}

QUrl firstUrl(const QMimeData& data, bool fileOnly)
{
    // With an https URL followed by a file URL, fileOnly skips the first and returns the second.
    // No match gives an empty QUrl, which callers test with isEmpty() or encode to empty bytes.
    for (const QUrl& url : urlsOf(data)) {
        if (!fileOnly || url.isLocalFile())
            return url;
    }
    return {};
}

QByteArray encodeUtf16(const QString& text, bool withMark)
{
    // "A" becomes 41 00, or FF FE 41 00 with the mark; decodeUtf16() relies on that mark to
    // recognise little-endian external text.
    QStringEncoder encoder(QStringConverter::Utf16LE,
                           withMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

QString decodeUtf16(const QByteArray& bytes, bool external)
{
    // The external form says its byte order with its mark; without one it is
    // big-endian, as the platform reads it.
    if (external) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        // The mark is cut off before decoding: FF FE 41 00 leaves 41 00, read little-endian as
        // "A". Unmarked 00 41 gives "A" through the big-endian decoder.
        if (bytes.startsWith("\xff\xfe")) {
            QStringDecoder little(QStringConverter::Utf16LE);
            return little.decode(bytes.mid(2));
        }
        if (bytes.startsWith("\xfe\xff"))
            return decoder.decode(bytes.mid(2));
        return decoder.decode(bytes);
    }
    QStringDecoder decoder(QStringConverter::Utf16LE);
    return decoder.decode(bytes);
}

QByteArray encodeImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A failed write may leave partial output in the buffer, so empty bytes are returned instead.
    return writer.write(image) ? bytes : QByteArray();
}

// MIME format, then the name Qt's image reader takes. picture() tries them in this order.
const char* const kImageFormats[][2] = {
    {"image/png", "png"}, {"image/tiff", "tiff"}, {"image/jpeg", "jpeg"}, {"image/bmp", "bmp"}, {"image/gif", "gif"},
};

} // namespace

QString mimeFormat(const QString& type)
{
    // Type identifiers never hold a slash: a name with one is a MIME format
    // already, as controls that accept raw data by MIME type give it.
    if (type.contains(QLatin1Char('/')))
        return type;
    const QString key = normalised(type);
    const auto found = mimeOfType().constFind(key);
    return found != mimeOfType().cend() ? *found : kCustomPrefix + key;
}

QString typeOfMimeFormat(const QString& format)
{
    if (format.startsWith(kCustomPrefix))
        return format.mid(kCustomPrefix.size());
    // Several types share a format, so the first row wins: text/plain gives
    // public.utf8-plain-text, and text/uri-list gives public.file-url even when the list holds
    // only web URLs.
    for (const Entry& e : kEntries) {
        if (format == QLatin1String(e.mime))
            return QString::fromLatin1(e.type);
    }
    return {};
}

QStringList types(const QMimeData& data)
{
    QStringList result;
    for (const Entry& e : kEntries) {
        const QString type = QString::fromLatin1(e.type);
        if (hasType(data, type))
            result.append(type);
    }
    // Private types are not in the table, so they are recovered from the formats held. Formats
    // that are neither in the table nor prefixed are left out.
    for (const QString& format : data.formats()) {
        if (format.startsWith(kCustomPrefix))
            result.append(format.mid(kCustomPrefix.size()));
    }
    return result;
}

bool hasType(const QMimeData& data, const QString& type)
{
    if (type.contains(QLatin1Char('/')))
        return data.hasFormat(type);
    const QString key = normalised(type);
    if (key == kUtf8Text || key == kPlainText || key == kUtf16Text || key == kUtf16External)
        return hasText(data);
    if (key == kFileUrl)
        return !firstUrl(data, true).isEmpty();
    if (key == kUrl)
        return !firstUrl(data, false).isEmpty();
    if (key == kPng)
        return data.hasFormat(mimeFormat(key)) || data.hasImage();
    return data.hasFormat(mimeFormat(key));
}

QByteArray data(const QMimeData& data, const QString& type)
{
    if (type.contains(QLatin1Char('/')))
        return data.data(type);
    const QString key = normalised(type);
    const QString format = mimeFormat(key);
    // Must come before the raw lookup below, which would return the whole text/uri-list rather
    // than one URL.
    if (key == kFileUrl || key == kUrl)
        return firstUrl(data, key == kFileUrl).toEncoded();
    // Bytes held in the type's own format go out unchanged; the conversions below run only when
    // that format is absent.
    if (data.hasFormat(format))
        return data.data(format);
    if (key == kUtf8Text || key == kPlainText)
        return hasText(data) ? text(data).toUtf8() : QByteArray();
    if (key == kUtf16Text || key == kUtf16External)
        return hasText(data) ? encodeUtf16(text(data), key == kUtf16External) : QByteArray();
    if (key == kPng && data.hasImage())
        return encodeImage(qvariant_cast<QImage>(data.imageData()), "png");
    return {};
}

void setData(QMimeData& data, const QString& type, const QByteArray& bytes)
{
    if (type.contains(QLatin1Char('/'))) {
        data.setData(type, bytes);
        return;
    }
    const QString key = normalised(type);
    if (key == kFileUrl || key == kUrl) {
        // One URL per item: this one replaces the item's URL.
        data.setUrls({QUrl::fromEncoded(bytes.trimmed())});
        return;
    }
    // Only this type's own format is written. public.utf8-plain-text and public.plain-text share
    // text/plain, so setting one replaces the other.
    data.setData(mimeFormat(key), bytes);
}

bool hasText(const QMimeData& data)
{
    // Not QMimeData::hasText, which counts URLs as text: a dragged file is no text.
    return data.hasFormat(QStringLiteral("text/plain")) || data.hasFormat(mimeFormat(kUtf16External)) || data.hasFormat(mimeFormat(kUtf16Text)) ||
           data.hasFormat(mimeFormat(kMacText));
}

QString text(const QMimeData& data)
{
    // The order decides when several forms are held: text/plain wins even if its bytes are empty.
    // The formats tested here must match those in hasText().
    if (data.hasFormat(QStringLiteral("text/plain")))
        return QString::fromUtf8(data.data(QStringLiteral("text/plain")));
    if (data.hasFormat(mimeFormat(kUtf16External)))
        return decodeUtf16(data.data(mimeFormat(kUtf16External)), true);
    if (data.hasFormat(mimeFormat(kUtf16Text)))
        return decodeUtf16(data.data(mimeFormat(kUtf16Text)), false);
    if (data.hasFormat(mimeFormat(kMacText)))
        return QString::fromLatin1(data.data(mimeFormat(kMacText)));   // ASCII is all that reads the same
    return {};
}

bool hasPicture(const QMimeData& data)
{
    // Looks only at which formats are present and decodes nothing, so picture() can still return a
    // null image after this returns true.
    if (data.hasImage())
        return true;
    for (const auto& format : kImageFormats) {
        if (data.hasFormat(QLatin1String(format[0])))
            return true;
    }
    return false;
}

QImage picture(const QMimeData& data)
{
    if (data.hasImage())
        return qvariant_cast<QImage>(data.imageData());
    for (const auto& format : kImageFormats) {
        if (data.hasFormat(QLatin1String(format[0]))) {
            QImage image;
            // Data that does not decode is passed over for the next format: a broken PNG beside a
            // good JPEG yields the JPEG.
            if (image.loadFromData(data.data(QLatin1String(format[0])), format[1]))
                return image;
        }
    }
    return {};
}

} // namespace kx::ui::pasteboard
