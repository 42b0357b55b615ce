/*
 * Draws the window's title, subtitle and file icon in an ordinary control and gives them a title
 * bar's file drag and path menu. Event_Paint works out dRect and iconWidth, and the mouse handlers
 * read them through isOnIcon, so hit testing follows the last paint. The represented file is
 * looked up afresh for each paint, menu and drag, so a change of file needs no notice here beyond
 * a repaint.
 */
#include "app/controls/chrome/TWFakeWindowTitle.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/ImageConversion.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NSImage.h"

#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

using kx::ns::Handle;

// The Finder icon of a path, as the shared workspace answers it (autoreleased).
kx::ns::Object* iconForFile(const QString& path)
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {path}));
}

QString representedPath(Handle window)
{
    const QVariant url = kx::ns::sendMessage(window, "representedURL");
    // An unset URL or an object of another type makes the cast null, and callers get an empty
    // path.
    const auto* object = dynamic_cast<const kx::ns::Url*>(kx::ns::objectFromValue(url));
    return object ? object->path() : QString();
}

} // namespace

TWFakeWindowTitle::TWFakeWindowTitle()
{
    kx::ui::Control::Open.seal();
    Paint.seal();
    MouseDown.seal();
    MouseMove.seal();
}

Handle TWFakeWindowTitle::nativeWindow() const
{
    const kx::ui::Window* host = window();
    return host ? host->handle() : 0;
}

void TWFakeWindowTitle::title(const QString& text)
{
    // The window holds the title and painting reads it back from there, so without a window the
    // text is dropped.
    if (kx::ui::Window* host = window())
        host->setTitle(text);
    Invalidate(false);
}

void TWFakeWindowTitle::Subtitle(const QString& text)
{
    mSubtitle = text;
    // NSWindow has setSubtitle: from macOS 11 on, hence the check; the copy in mSubtitle is what
    // gets painted here.
    if (Tarnkit::operatingSystemisAtLeastBigSur && nativeWindow())
        kx::ns::sendMessage(nativeWindow(), "setSubtitle:", {text});
    Invalidate(true);
}

bool TWFakeWindowTitle::isOnIcon(double x, double y) const
{
    // The comparisons are strict, so the edges don't count: with the icon at x 50 and 16 wide,
    // whole positions 51 to 65 hit.
    return iconWidth > 0 && x > dRect.origin.x && x < dRect.origin.x + dRect.size.width && y > dRect.origin.y
        && y < dRect.origin.y + dRect.size.height;
}

void TWFakeWindowTitle::Event_Open()
{
    setTransparent(true);
    if (Tarnkit::operatingSystemisAtLeastBigSur && !showOnBigSur)
        setVisible(false);
    // The size is set once, before painting, which moves the origin alone and centres it by this
    // height.
    dRect.size.width = 16;
    dRect.size.height = 16;
}

void TWFakeWindowTitle::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    const QFont font = kx::ui::Theme::font(kx::ui::FontRole::TitleBar);
    g.setTextFont(font.family());
    // Qt answers -1 as the point size of a font that was sized in pixels, so the pixel size steps
    // in.
    g.setTextSize(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize());
    const kx::ui::Theme& theme = kx::ui::Theme::instance();
    const QString appearance = theme.effectiveAppearance(widget());
    g.setDrawingColor(theme.color(QStringLiteral("windowFrameTextColor"), appearance).value_or(kx::Color()));

    const Handle host = nativeWindow();
    const QString path = host ? representedPath(host) : QString();
    kx::ns::Object* icon = nullptr;
    if (!path.isEmpty()) {
        icon = iconForFile(path);
        // The icon's 16 points plus 4 of space before the text.
        iconWidth = 20;
    }
    const QString titleText = window() ? window()->title() : QString();
    QString text = titleText;
    if (!mSubtitle.isEmpty())
        text += QStringLiteral(" - ") + mSubtitle;

    dRect.origin.y = (g.Height() - dRect.size.height) / 2;
    const double baseline = g.TextAscent() + (g.Height() - g.TextHeight()) / 2;
    // In a control 300 wide, text of 180 plus 20 for the icon makes a block of 200 that starts at
    // 50; the icon covers 50 to 66 and the text begins at 70.
    const double block = g.StringWidth(text) + iconWidth;
    // Centred on the control, never starting left of it; a long title runs off the right.
    dRect.origin.x = std::max((g.Width() - block) / 2, 0.0);
    g.DrawText(titleText, dRect.origin.x + iconWidth, baseline);
    if (!mSubtitle.isEmpty()) {
        // The subtitle has a colour of its own, so it is drawn apart, starting where the title's
        // measured width ends.
        g.setDrawingColor(theme.color(QStringLiteral("secondaryLabelColor"), appearance).value_or(kx::Color()));
        g.DrawText(QStringLiteral(" - ") + mSubtitle, dRect.origin.x + iconWidth + g.StringWidth(titleText), baseline);
    }
    if (icon)
        Tarnkit::drawNSImage(g, icon, dRect.origin.x, dRect.origin.y, dRect.size.width, dRect.size.height, 1.0, 2);
}

void TWFakeWindowTitle::Event_MouseMove(int x, int y)
{
    // Over the icon the window is made immovable, so that a press there drags the file and not the
    // window. The next move outside the icon makes it movable again.
    if (const Handle host = nativeWindow())
        kx::ns::sendMessage(host, "setMovable:", {!isOnIcon(x, y)});
}

bool TWFakeWindowTitle::Event_MouseDown(int x, int y)
{
    // Command is tested first and regardless of position, so a Command-click on the icon opens the
    // menu and starts no drag.
    if (kx::ui::InputState::commandKey())
        showPathMenu();
    else if (isOnIcon(x, y))
        dragFile();
    // The click goes on to the framework's own handling.
    return false;
}

void TWFakeWindowTitle::showPathMenu()
{
    const Handle host = nativeWindow();
    const QString path = host ? representedPath(host) : QString();
    if (path.isEmpty())
        return;
    std::shared_ptr<kx::ui::MenuItem> base = kx::ui::MenuItem::create();
    // The file first, then each folder up to the root.
    for (kx::FileItem item(path); !item.isNull(); item = item.parent()) {
        // The path is also the entry's tag, from which the chosen item is read back below. For
        // /Docs/Plans/a.txt the entries run a.txt, Plans, Docs, then the root.
        const QString nativePath = item.nativePath();
        kx::ui::MenuItem* entry = base->append(item.name(), kx::Variant(nativePath));
        // setSize changes the image object itself, so it is applied to a clone and not to the
        // image the workspace answered.
        auto* icon = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_clone(iconForFile(nativePath)));
        if (icon) {
            icon->setSize(QSizeF(16, 16));
            entry->setImage(QIcon(QPixmap::fromImage(icon->rendered(1.0))));
        }
    }
    const double y = (height() - 20) / 2.0;
    kx::ui::MenuItem* chosen = Tarnkit::popUpWithinView(*base, dRect.origin.x - 20, y, *this, 0);
    if (chosen)
        Tarnkit::showInFinder(kx::FileItem(chosen->Tag().toString()));
}

void TWFakeWindowTitle::dragFile()
{
    const kx::ui::Window* host = window();
    const std::optional<kx::FileItem> file = host ? Tarnkit::representedFolderitem(*host) : std::nullopt;
    // Without a represented file there is nothing to drag (the icon area stays
    // live once an icon was drawn).
    if (!file)
        return;
    const int w = static_cast<int>(dRect.size.width), h = static_cast<int>(dRect.size.height);
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, which would show through the icon's transparent parts.
    picture.fill(Qt::transparent);
    if (auto* icon = dynamic_cast<kx::ui::appkit::NSImage*>(iconForFile(file->nativePath()))) {
        // The painter ends with this block, so it has let go of the picture before the drag item
        // takes it.
        QPainter painter(&picture);
        icon->draw(painter, QRectF(0, 0, w, h), QRectF(QPointF(0, 0), icon->size()), 2, 1.0);
    }
    // The rectangle is the icon's place in the control, so the dragged picture starts out exactly
    // over the painted icon.
    kx::ui::DragItem drag(widget(), QRect(int(dRect.origin.x), int(dRect.origin.y), w, h), picture);
    drag.setFolderItem(*file);
    drag.Drag();
}
