#include "shared/kit/gui/WorkspaceIcons.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>

namespace AppKit {

namespace {

const QString kCautionBadge = QStringLiteral("cbdg");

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

QIcon standardIcon(QStyle::StandardPixmap which)
{
    return QApplication::style() ? QApplication::style()->standardIcon(which) : QIcon();
}

} // namespace

QImage iconForFile(const QString& path)
{
    return render(QFileIconProvider().icon(QFileInfo(path)));
}

QImage iconForFileType(const QString& type)
{
    if (type.size() == 6 && type.startsWith(QLatin1Char('\'')) && type.endsWith(QLatin1Char('\''))) {
        if (type.mid(1, 4) == kCautionBadge)
            return render(standardIcon(QStyle::SP_MessageBoxWarning),
                          QRect(kIconPixels / 2, kIconPixels / 2, kIconPixels / 2, kIconPixels / 2));
        return render(standardIcon(QStyle::SP_FileIcon));
    }
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + type, QMimeDatabase::MatchExtension);
    const QIcon fallback = standardIcon(QStyle::SP_FileIcon);
    return render(QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), fallback)));
}

QImage NSImage_withClassicIcon(const QString& code)
{
    const bool quoted = code.size() > 1 && code.startsWith(QLatin1Char('\'')) && code.endsWith(QLatin1Char('\''));
    return iconForFileType(quoted ? code : QLatin1Char('\'') + code + QLatin1Char('\''));
}

QImage NSImage_stamp(const QImage& base, const QImage& badge)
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
