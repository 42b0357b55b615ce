#include "shared/kit/gui/WorkspaceIcons.h"

#include "shared/bridge/Bundle.h"

#include "platform/foundation/String.h"
#include "platform/system/UniformTypes.h"
#include "platform/ui/art/IcnsReader.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/interaction/FilePanel.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace AppKit {

namespace {

const QString kCautionBadge = QStringLiteral("cbdg");
// The document type this program declares (its Info.plist exports it). The
// workspace shows such a type with the icon its program gives it; no theme
// knows it, so its page would be blank.
const QString kProgramDocumentType = QStringLiteral("com.tarnwell.kestrix4.document");

QImage clearSquare()
{
    QImage image(kIconPixels, kIconPixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The icon drawn to fill `area` of a clear square, scaled up where the icon
// has no size that large (Qt's own icons stop at 128 pixels).
QImage render(const QIcon& icon, const QRect& area = QRect(0, 0, kIconPixels, kIconPixels))
{
    QImage image = clearSquare();
    const QPixmap pixmap = icon.pixmap(area.size());
    if (pixmap.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(area, pixmap);
    return image;
}

// A theme icon drawn once per name: the theme's folder and document icons
// stand for many items, and drawing one at the full size means decoding it.
QImage renderThemed(const QIcon& icon)
{
    const QString name = icon.name();
    if (name.isEmpty())
        return render(icon);
    static QMutex mutex;
    static QHash<QString, QImage> drawn;
    QMutexLocker lock(&mutex);
    auto found = drawn.constFind(name);
    if (found == drawn.cend())
        found = drawn.insert(name, render(icon));
    return *found;
}

// The program's document icon: a page with a turned corner carrying the
// program's own picture, drawn once.
QImage programDocumentIcon()
{
    static QMutex mutex;
    static QImage drawn;
    QMutexLocker lock(&mutex);
    if (!drawn.isNull())
        return drawn;
    QImage image = clearSquare();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = kIconPixels;
    const QRectF page(s * 0.16, s * 0.05, s * 0.68, s * 0.9);
    const qreal fold = s * 0.2;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    QLinearGradient face(page.topLeft(), page.bottomLeft());
    face.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    face.setColorAt(1, QColor(0xEE, 0xEF, 0xF2));
    const QPen edge(QColor(0, 0, 0, 80), s / 128, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(edge);
    painter.setBrush(face);
    painter.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    corner.closeSubpath();
    painter.setBrush(QColor(0xDD, 0xDF, 0xE4));
    painter.drawPath(corner);
    const qreal side = s * 0.46;
    const QRectF mark((s - side) / 2, page.top() + page.height() * 0.36, side, side);
    const kx::ui::CatalogueImage program = kx::ui::ImageCatalogue::named(QStringLiteral("NSApplicationIcon"));
    if (program) {
        QImage picture = program.image(QSizeF(side, side), 1.0);
        picture.setDevicePixelRatio(1.0);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(mark, picture);
    }
    painter.end();
    drawn = image;
    return drawn;
}

QIcon standardIcon(QStyle::StandardPixmap which)
{
    return QApplication::style() ? QApplication::style()->standardIcon(which) : QIcon();
}

// The icon file a bundle's Info.plist names, drawn at the full size from its
// nearest representation; null when the item is no such bundle or the file
// does not read. Only a bundle by its type has an Info.plist to name one: a
// document package's files are its own, never probed for one (nor read
// through a link planted among them).
QImage bundleIcon(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return {};
    namespace uti = kx::system::uti;
    const QString type = uti::typeOfFile(info.isSymLink() ? info.canonicalFilePath() : path);
    if (type.isEmpty() || !uti::conformsTo(type, QStringLiteral("com.apple.bundle")))
        return {};
    const kx::ns::Ref<Foundation::Bundle> bundle = Foundation::Bundle::bundleWithPath(path);
    if (!bundle)
        return {};
    const auto* name = kx::ns::objectCast<kx::ns::String>(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleIconFile")).get());
    if (!name || name->value().isEmpty() || name->value().contains(QLatin1Char('/')))
        return {};
    QString file = bundle->resourcePath() + QLatin1Char('/') + name->value();
    if (QFileInfo(name->value()).suffix().isEmpty())
        file += QStringLiteral(".icns");
    const kx::ui::IconFilePicture picture = kx::ui::readIcnsFile(file);
    if (picture.isNull())
        return {};
    // The smallest representation that fills the square, else the largest.
    const QImage* best = nullptr;
    for (const QImage& rep : picture.representations) {
        const bool fills = rep.width() >= kIconPixels;
        if (!best || (fills && (best->width() < kIconPixels || rep.width() < best->width()))
            || (!fills && best->width() < kIconPixels && rep.width() > best->width()))
            best = &rep;
    }
    QImage image = clearSquare();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage plain = *best;
    plain.setDevicePixelRatio(1.0);
    painter.drawImage(image.rect(), plain);
    return image;
}

} // namespace

QImage iconImageForFile(const QString& path)
{
    // A package is one item to the workspace, as to the panels: an
    // application without an icon of its own still shows as an application,
    // never as the folder it is on disk.
    if (kx::ui::isFilePackage(path))
        return iconImageForPackage(path);
    const QImage own = bundleIcon(path);
    if (!own.isNull())
        return own;
    return renderThemed(QFileIconProvider().icon(QFileInfo(path)));
}

QImage iconImageForPackage(const QString& path)
{
    const QImage own = bundleIcon(path);
    if (!own.isNull())
        return own;
    namespace uti = kx::system::uti;
    const QFileInfo info(path);
    const QString type = uti::typeOfFile(info.isSymLink() ? info.canonicalFilePath() : path);
    if (!type.isEmpty() && uti::conformsTo(type, QStringLiteral("com.apple.application")))
        return renderThemed(QIcon::fromTheme(QStringLiteral("application-x-executable"), standardIcon(QStyle::SP_FileIcon)));
    return iconImageForFileType(info.suffix());
}

QImage iconImageForFileType(const QString& type)
{
    if (type.size() == 6 && type.startsWith(QLatin1Char('\'')) && type.endsWith(QLatin1Char('\''))) {
        if (type.mid(1, 4) == kCautionBadge)
            return render(standardIcon(QStyle::SP_MessageBoxWarning),
                          QRect(kIconPixels / 2, kIconPixels / 2, kIconPixels / 2, kIconPixels / 2));
        // The system's own picture of the codes it has one for ("stop",
        // "note", "ques", …); the plain document for the rest.
        const kx::ui::CatalogueImage classic = kx::ui::ImageCatalogue::classicIcon(type);
        if (classic)
            return classic.image(QSizeF(kIconPixels, kIconPixels), 1.0);
        return render(standardIcon(QStyle::SP_FileIcon));
    }
    if (!type.isEmpty() && kx::system::uti::identifierForExtension(type) == kProgramDocumentType)
        return programDocumentIcon();
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + type, QMimeDatabase::MatchExtension);
    const QIcon fallback = standardIcon(QStyle::SP_FileIcon);
    return render(QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), fallback)));
}

QImage classicIconImage(const QString& code)
{
    const bool quoted = code.size() > 1 && code.startsWith(QLatin1Char('\'')) && code.endsWith(QLatin1Char('\''));
    return iconImageForFileType(quoted ? code : QLatin1Char('\'') + code + QLatin1Char('\''));
}

QImage stampImage(const QImage& base, const QImage& badge)
{
    QImage image(base.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(image.rect(), base);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(image.rect(), badge);
    return image;
}

} // namespace AppKit
