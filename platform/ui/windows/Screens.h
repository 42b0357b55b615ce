// The screens: each one's full rectangle, its available rectangle (without the
// menu bar, the Dock or, here, the desktop's panels) and its scale factor. The
// main screen comes first, then the others in the window system's order.
//
// Rectangles are in the framework's global coordinates, which are Qt's: whole
// points, the origin at the top-left corner of the main screen, y growing
// downwards. The platform's own rectangles (origin at the bottom-left corner
// of the main screen, y growing upwards) come from toPlatformRect.
//
// Tests describe the screens they want with script(); otherwise the answers
// are Qt's screens (one 800×600 screen under the offscreen platform unless its
// configuration file lists others).
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

namespace kx::ui {

struct ScreenInfo {
    QString name;
    QRect frame;
    QRect availableFrame;
    double scaleFactor = 1.0;

    bool operator==(const ScreenInfo&) const = default;
};

class Screens {
public:
    static QList<ScreenInfo> all();
    static int count() { return int(all().size()); }
    // The screen of that index; the main screen for an index out of range.
    static ScreenInfo at(int index);
    static ScreenInfo main() { return at(0); }

    // The index of the screen that holds most of the rectangle (the screen a
    // window is on); the main screen when the rectangle lies on none.
    static int indexFor(const QRect& rect);
    // The index of the screen under the point; -1 when it lies on none.
    static int indexAt(const QPoint& point);

    // Between our top-left coordinates and the platform's bottom-left ones;
    // both turn on the height of the main screen.
    static QRectF toPlatformRect(const QRectF& rect);
    static QRectF fromPlatformRect(const QRectF& rect);

    // Scripted screens, main first; nullopt returns to Qt's.
    static void script(std::optional<QList<ScreenInfo>> screens);
};

} // namespace kx::ui
