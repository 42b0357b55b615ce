/*
 * Answers which screens there are and where rectangles and points lie on them. The queries all go
 * through all(), which makes its list anew at each call, from the scripted screens or else from
 * Qt. An index therefore holds only while the screens stay as they are.
 */
#include "platform/ui/windows/Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace kx::ui {

namespace {

std::optional<QList<ScreenInfo>>& scripted()
{
    static std::optional<QList<ScreenInfo>> screens;
    return screens;
}

ScreenInfo infoOf(const QScreen* screen)
{
    return ScreenInfo{screen->name(), screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()};
}

} // namespace

QList<ScreenInfo> Screens::all()
{
    // Tests the optional, not the list: a scripted empty list means no screens, not Qt's.
    if (scripted())
        return *scripted();
    QList<ScreenInfo> screens;
    // Without a GUI application object there are no screens to ask for.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.append(infoOf(primary));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.append(infoOf(screen));
    }
    return screens;
}

ScreenInfo Screens::at(int index)
{
    const QList<ScreenInfo> screens = all();
    // With no screens the answer has empty rectangles and a scale of 1.
    if (screens.isEmpty())
        return {};
    return index >= 0 && index < screens.size() ? screens.at(index) : screens.first();
}

int Screens::indexFor(const QRect& rect)
{
    const QList<ScreenInfo> screens = all();
    int best = 0;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect common = screens.at(i).frame.intersected(rect);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        // Strictly greater, so on a tie the lower index stays: a window half on screen 0 and half
        // on screen 1 counts as on 0.
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

int Screens::indexAt(const QPoint& point)
{
    const QList<ScreenInfo> screens = all();
    // Where screens overlap, the first in the list wins.
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i).frame.contains(point))
            return i;
    }
    return -1;
}

QRectF Screens::toPlatformRect(const QRectF& rect)
{
    const QRect main = Screens::main().frame;
    // On a main screen 600 high, a rectangle at y 100 with height 200 goes to 600 - 300 = 300, and
    // back to 100 when turned again.
    const double flipped = main.y() + main.height() - (rect.y() + rect.height());
    return QRectF(rect.x(), flipped, rect.width(), rect.height());
}

QRectF Screens::fromPlatformRect(const QRectF& rect)
{
    // The same reflection undoes itself.
    return toPlatformRect(rect);
}

void Screens::script(std::optional<QList<ScreenInfo>> screens)
{
    // Takes effect at the next query, as no list is cached.
    scripted() = std::move(screens);
}

} // namespace kx::ui
