// Pasteboard types (uniform type identifiers) over Qt's MIME data, for the
// clipboard and for drags. Each type has one MIME format:
//
//   public.utf8-plain-text, public.plain-text   text/plain (UTF-8)
//   public.utf16-plain-text                     text/plain;charset=utf-16le
//   public.utf16-external-plain-text            text/plain;charset=utf-16 (with a byte-order mark)
//   com.apple.traditional-mac-plain-text        text/plain;charset=macintosh
//   public.file-url, public.url                 text/uri-list (the first file URL, the first URL)
//   public.png, public.tiff, public.jpeg,       image/png, image/tiff, image/jpeg,
//   com.compuserve.gif, com.microsoft.bmp       image/gif, image/bmp
//   public.html, public.rtf, com.adobe.pdf,     text/html, text/rtf, application/pdf,
//   public.svg-image, com.apple.icns,           image/svg+xml, image/x-icns,
//   public.xml, public.json                     application/xml, application/json
//   any other type                              application/x-kx-uti.<type in lower case>
//
// A name with a slash is taken as a MIME format itself (type identifiers have
// none), for controls that accept raw data by MIME type.
//
// Text, URLs and pictures are also offered in the other forms the platform
// would offer them in: plain text as UTF-8 and UTF-16, a picture as PNG. A
// type compares without regard to letter case.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class QMimeData;

namespace kx::ui::pasteboard {

QString mimeFormat(const QString& type);
// The type of a MIME format; empty for formats without one.
QString typeOfMimeFormat(const QString& format);

// The types the data can be read as.
QStringList types(const QMimeData& data);
bool hasType(const QMimeData& data, const QString& type);
// The bytes of that type; empty when the data has none.
QByteArray data(const QMimeData& data, const QString& type);
// Replaces what the data holds of that type.
void setData(QMimeData& data, const QString& type, const QByteArray& bytes);

bool hasText(const QMimeData& data);
QString text(const QMimeData& data);
bool hasPicture(const QMimeData& data);
// A null image when there is none or it does not decode.
QImage picture(const QMimeData& data);

} // namespace kx::ui::pasteboard
