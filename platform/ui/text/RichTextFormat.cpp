/*
 * Reads and writes the extra properties carried on Qt text formats, and keeps pictures as encoded
 * bytes among a document's resources. `addPicture` hands out a name that `pictureBytes` later
 * turns back into the same bytes.
 */
#include "platform/ui/text/RichTextFormat.h"

#include <QBuffer>
#include <QImage>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QUrl>

namespace kx::ui::text {

QString colorRole(const QTextCharFormat& format)
{
    return format.stringProperty(ColorRoleProperty);
}

QString fontRole(const QTextCharFormat& format)
{
    return format.stringProperty(FontRoleProperty);
}

double fontSize(const QTextCharFormat& format)
{
    // The pixel size wins because `setFontSize` stores sizes there; the point size is read only
    // for a format without one.
    if (format.hasProperty(QTextFormat::FontPixelSize))
        return format.intProperty(QTextFormat::FontPixelSize);
    if (format.hasProperty(QTextFormat::FontPointSize))
        return format.doubleProperty(QTextFormat::FontPointSize);
    return 0;
}

void setFontSize(QTextCharFormat& format, double points)
{
    // Dropping the point size leaves a single size in the format. Sizes are whole and at least 1:
    // 12.5 becomes 13 and 0.2 becomes 1.
    format.clearProperty(QTextFormat::FontPointSize);
    format.setProperty(QTextFormat::FontPixelSize, qMax(1, qRound(points)));
}

QString addPicture(QTextDocument& document, const QByteArray& bytes)
{
    // Numbered per document; a name already in use (a second read into the
    // same document) moves on to the next number.
    int number = document.property("kx.pictures").toInt();
    QString name;
    do {
        name = QStringLiteral("kxpicture:%1").arg(++number);
    } while (document.resource(QTextDocument::ImageResource, QUrl(name)).isValid());
    document.setProperty("kx.pictures", number);
    document.addResource(QTextDocument::ImageResource, QUrl(name), bytes);
    return name;
}

QByteArray pictureBytes(const QTextDocument& document, const QString& name)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    // Bytes stored by `addPicture` come back unchanged, so a JPEG is not encoded a second time.
    if (resource.userType() == QMetaType::QByteArray)
        return resource.toByteArray();
    QImage image;
    if (resource.userType() == QMetaType::QImage)
        image = resource.value<QImage>();
    else if (resource.canConvert<QImage>())
        image = resource.value<QImage>();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace kx::ui::text
