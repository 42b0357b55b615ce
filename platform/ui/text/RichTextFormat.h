// What styled text carries beyond Qt's own formats, shared by the RTF reader
// and writer and the text area's styled mode.
//
// A system colour or text-style font keeps the name of its role beside its
// value, so text restyled by the theme (or written and read back) keeps
// following the role: the colour's selector name ("labelColor") and the
// font's text-style or role name ("NSFontTextStyleBody", "menuFont"). A
// picture is an image format whose name is a resource of the document; the
// resource holds the picture's encoded bytes (PNG or JPEG), which Qt decodes
// when it draws and the writer stores unchanged.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextFormat>

class QTextCharFormat;
class QTextDocument;

namespace kx::ui::text {

enum FormatProperty {
    ColorRoleProperty = QTextFormat::UserProperty + 0x4b58,
    FontRoleProperty,
    // The file name an attachment had inside an RTFD package.
    AttachmentNameProperty,
    // A strike-through the text view draws itself (int: 1 single, 2 thick),
    // in its own colour (a QColor; none: the text's).
    StrikethroughStyleProperty,
    StrikethroughColorProperty,
};

QString colorRole(const QTextCharFormat& format);
QString fontRole(const QTextCharFormat& format);

// Font sizes are in points, and a point is a logical pixel: the document
// carries them as pixel sizes. Zero when the format sets none.
double fontSize(const QTextCharFormat& format);
void setFontSize(QTextCharFormat& format, double points);

// Adds encoded picture bytes to the document and answers the resource name
// an image format refers to.
QString addPicture(QTextDocument& document, const QByteArray& bytes);
// The encoded bytes behind a picture resource; PNG made from a decoded image
// when the resource holds one (a pasted picture), empty when there is none.
QByteArray pictureBytes(const QTextDocument& document, const QString& name);

} // namespace kx::ui::text
