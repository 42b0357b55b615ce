// Build step: draws our pictures of the three notification alert styles
// (none, a banner, an alert with its buttons) as PNG files named
// "<prefix>none.png", "<prefix>banner.png" and "<prefix>alert.png" in the
// folder given, at twice the 92 by 61 points the settings show them. The
// staged copies of the system's Notifications settings bundles hold them.
#include "platform/system/HeldFolder.h"
#include "platform/ui/art/ImageFile.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int kWidth = 184;
constexpr int kHeight = 122;

void roundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& fill)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, fill);
}

QImage draw(const QString& style)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A screen with a desktop picture and a menu bar.
    roundedRect(painter, QRectF(2, 2, kWidth - 4, kHeight - 4), 10, QColor(60, 110, 170));
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(120, 170, 225));
    sky.setColorAt(1, QColor(40, 80, 150));
    QPainterPath screen;
    screen.addRoundedRect(QRectF(4, 4, kWidth - 8, kHeight - 8), 8, 8);
    painter.fillPath(screen, sky);
    painter.fillRect(QRectF(4, 4, kWidth - 8, 10), QColor(255, 255, 255, 170));
    if (style == QLatin1String("none"))
        return image;
    // The notification in the top right corner.
    const double height = style == QLatin1String("alert") ? 54 : 30;
    const QRectF card(kWidth - 104, 20, 94, height);
    roundedRect(painter, card.translated(0, 1.5), 7, QColor(0, 0, 0, 50));
    roundedRect(painter, card, 7, QColor(246, 246, 246));
    roundedRect(painter, QRectF(card.left() + 6, card.top() + 7, 16, 16), 4, QColor(245, 90, 70));
    painter.fillRect(QRectF(card.left() + 28, card.top() + 8, 52, 5), QColor(90, 90, 90));
    painter.fillRect(QRectF(card.left() + 28, card.top() + 17, 40, 4), QColor(160, 160, 160));
    if (style == QLatin1String("alert")) {
        // Its two buttons.
        for (int i = 0; i < 2; ++i)
            roundedRect(painter, QRectF(card.left() + 6 + i * 42, card.bottom() - 20, 40, 14), 4, QColor(222, 222, 222));
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <prefix>\n", argv[0]);
        return 2;
    }
    const auto folder = kx::system::HeldFolder::makeAndOpen(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    if (!folder) {
        std::fprintf(stderr, "cannot make %s: %s\n", argv[1], qPrintable(folder.error()));
        return 1;
    }
    for (const char* style : {"none", "banner", "alert"}) {
        const QString file = prefix + QString::fromLatin1(style) + QStringLiteral(".png");
        const QImage drawn = draw(QString::fromLatin1(style)).convertToFormat(QImage::Format_ARGB32);
        if (auto written = kx::ui::writeImageIn(*folder, file, drawn, "PNG"); !written) {
            std::fprintf(stderr, "%s\n", qPrintable(written.error()));
            return 1;
        }
    }
    return 0;
}
