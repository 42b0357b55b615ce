// The well's events: opening and closing, drawing, files dropped in, the
// shown file dragged out, the action menu and the Control-key cursor, hover
// and focus, and the answers to a Quick Look panel.
#include "app/controls/small/TWFileWell.h"
#include "app/controls/small/TWEventMonitor.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/CallLater.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/system/Volume.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/kernel/NativeEvent.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NativeImageView.h"

#include <QDir>
#include <QPainter>

namespace {

// The event mask of modifier-flag changes.
constexpr std::uint64_t kFlagsChangedMask = kx::ui::NativeEvent::maskFor(kx::ui::NativeEvent::FlagsChanged);

// Looks the name up for the appearance in force on that widget, so the same name can give
// different colours in light and dark windows. A name the theme doesn't know gives the all-zero
// colour instead of failing.
kx::Color themeColour(const QWidget* widget, const char* name)
{
    const kx::ui::Theme& theme = kx::ui::Theme::instance();
    return theme.color(QLatin1String(name), theme.effectiveAppearance(widget)).value_or(kx::Color{0, 0, 0, 0});
}

// Changes only the text colour and keeps the rest of the label's palette. A label that has no
// widget yet is skipped, and a later paint colours it.
void setLabelColour(kx::ui::Label& label, const kx::Color& colour)
{
    QWidget* view = label.widget();
    if (!view)
        return;
    QPalette palette = view->palette();
    const QColor qt = kx::ui::toQColor(colour);
    // All three groups get the same colour; otherwise Qt would switch to its own text colour when
    // the window goes inactive or the label is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, qt);
    // This runs from the well's paint event, and a new palette asks for another repaint, so an
    // unchanged palette must not be set again.
    if (palette != view->palette())
        view->setPalette(palette);
}

// Whether two paths name the same item: cleaned, ignoring letter case only
// where the volume of the shown file does.
bool samePath(const QString& dragged, const QString& shown)
{
    const QString a = QDir::cleanPath(dragged);
    const QString b = QDir::cleanPath(shown);
    if (a == b)
        return true;
    const auto volume = kx::system::Volume::containing(shown);
    // If the volume can't be determined, case counts: "/Docs/A.txt" and "/docs/a.txt" are then two
    // different files. On a volume known to ignore case they are the same one.
    const bool caseSensitive = !volume || volume.value().supportsCaseSensitiveNames();
    return !caseSensitive && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- opening and closing ----

void TWFileWell::Event_Open()
{
    kx::ui::appkit::installImageViewMessages();
    mCanvas1->setTop(0);
    setAcceptFocus(true);
    setUseFocusRing(true);
    RadoCanvasDelegates::registerDelegateForContainerControl(RadoCanvasDelegates::weakDelegate(this), this);
    mHorizontalPadding = 12;
    TWControlAnimator::debugAnimations = true;
    // The owner's handler runs before the test for a file below, so a file or hint it sets here is
    // already taken into account by the first texts and the first layout request.
    Open.raise(*this);
    if (!mfile) {
        mfileNameLabel->setText(mhint);
        mfileModificationDateLabel->setText(QString());
        mfileSizeLabel->setText(QString());
    }
    updateLayout(QStringLiteral("TWFileWell.Open"));
    // The well may be destroyed within the 300 ms, so the callback holds only a weak guard and
    // tests it before it touches the well.
    std::weak_ptr<kx::ui::Control> alive = guard();
    kx::callLater(300, [this, alive] {
        if (!alive.expired())
            fireCanAnimate();
    });
}

void TWFileWell::fireCanAnimate()
{
    mcanAnimate = true;
}

void TWFileWell::Event_Close()
{
    // Delegate and monitor go before the owner hears of the closing, so its handler already finds
    // a well without a modifier monitor.
    RadoCanvasDelegates::unregisterContainerControl(this);
    releaseMonitor();
    Closing.raise(*this);
}

void TWFileWell::background_Open()
{
    // An image view registers for image drags by itself; unregistering leaves the drags to the
    // drop canvas.
    kx::ns::sendMessage(mbackground->handle(), "unregisterDraggedTypes");
}

void TWFileWell::fileIcon_Open()
{
    kx::ui::appkit::installImageViewMessages();
    const kx::ns::Handle view = mfileIconWell->handle();
    kx::ns::sendMessage(view, "unregisterDraggedTypes");
    kx::ns::sendMessage(view, "setImageFrameStyle:", {0});
    kx::ns::sendMessage(view, "setImageScaling:", {3});
    // An icon may have been set before this image well opened. The local reference keeps that
    // object alive while the member is cleared and showIcon receives it again.
    if (mfileIcon) {
        kx::ns::Ref<kx::ns::Object> kept = std::move(mfileIcon);
        mfileIcon = nullptr;
        showIcon(kept.get(), miconIsDefault);
    } else {
        showIcon(defaultIcon(), true);
    }
    if (!enabled())
        Tarnkit::alphaValue(*mfileIconWell, 0.5);
}

void TWFileWell::actionButton_Open()
{
    mactionButton->setBordered(false);
    auto* gear = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(QStringLiteral("NSimageNameActionTemplate")));
    if (gear) {
        // Rendered at twice the size and marked as such, so a 16-point image has 32 pixels and
        // still shows 16 points wide. Without the ratio it would appear doubled.
        QImage rendered = gear->rendered(2.0);
        rendered.setDevicePixelRatio(2.0);
        mactionButton->setImage(QIcon(QPixmap::fromImage(rendered)));
    }
    // The button starts invisible; a status above 12 is what makes it show.
    Tarnkit::alphaValue(*mactionButton, 0.0);
}

// ---- drawing ----

void TWFileWell::applyLabelColours()
{
    const QWidget* view = widget();
    kx::Color name, detail;
    // The missing file is tested first, so an empty well shows its hint in the placeholder colour
    // even while disabled.
    if (!mfile) {
        name = detail = themeColour(view, "placeholderTextColor");
    } else if (enabled()) {
        name = themeColour(view, "controlTextColor");
        detail = themeColour(view, "secondaryLabelColor");
    } else {
        name = detail = themeColour(view, "disabledControlTextColor");
    }
    setLabelColour(*mfileNameLabel, name);
    setLabelColour(*mfileModificationDateLabel, detail);
    setLabelColour(*mfileSizeLabel, detail);
}

void TWFileWell::Event_Paint(kx::ui::PaintContext&, const QList<QRect>&)
{
    // The plate is the background image well; only the label colours follow the state.
    applyLabelColours();
}

void TWFileWell::Canvas1_Paint(kx::ui::PaintContext& g)
{
    if (!mdropRing)
        return;
    // The ring follows the plate, not the canvas, and lies 5 points inside it: a plate of 200 by
    // 60 at 0, 0 gives a rectangle at 5, 5 of 190 by 50.
    const QRect plate = mbackground->frame();
    g.setDrawingColor(themeColour(mCanvas1->widget(), "selectedControlColor"));
    g.setPenSize(2);
    g.DrawRectangle(plate.x() + 5, plate.y() + 5, plate.width() - 10, plate.height() - 10);
}

bool TWFileWell::drawFocusRingMask(kx::ns::Handle)
{
    if (kx::ui::Graphics* mask = kx::ui::CanvasView::focusRingMask()) {
        // The mask is the plate drawn in by 2 points on each side, with rounded corners, so the
        // focus ring follows the plate and not the well's full bounds: 200 by 60 becomes 196 by
        // 56.
        const QRect plate = mbackground->frame();
        mask->setDrawingColor(kx::Color{0, 0, 0, 0});
        mask->FillRoundRectangle(plate.x() + 2, plate.y() + 2, plate.width() - 4, plate.height() - 4, 8, 8);
    }
    return true;
}

void TWFileWell::gesture_rotate(kx::ns::Handle, const QVariantMap&) {}
void TWFileWell::gesture_magnify(kx::ns::Handle, const QVariantMap&) {}
void TWFileWell::gesture_smartMagnify(kx::ns::Handle, const QVariantMap&) {}
void TWFileWell::viewDidChangeBackingProperties(kx::ns::Handle) {}

bool TWFileWell::disableBoundsClipping(kx::ns::Handle)
{
    return false;
}

void TWFileWell::viewDidChangeEffectiveAppearance(kx::ns::Handle)
{
    // The repaint brings Event_Paint, which reads the theme colours anew for the labels.
    Invalidate(true);
}

// ---- files dropped in ----

void TWFileWell::AcceptFileDrop(const QString& typeName)
{
    mCanvas1->AcceptFileDrop(typeName);
}

// Refuses a drag that carries no file and one that carries the file already shown, which would
// change nothing. It also sets the pointer's cursor to match its answer, so callers need not. An
// empty well has nothing to compare with and takes any file.
bool TWFileWell::refusesDrag(kx::ui::DragItem& item)
{
    const kx::FileItem dragged = item.FolderItem();
    if (!dragged || (mfile && samePath(dragged.nativePath(), mfile.nativePath()))) {
        kx::ui::Cursors::setApplicationCursor(kx::ui::CursorKind::OperationNotAllowed);
        return true;
    }
    kx::ui::Cursors::setApplicationCursor(kx::ui::CursorKind::Arrow);
    return false;
}

bool TWFileWell::Canvas1_DragEnter(kx::ui::DragItem& item, int)
{
    // A disabled well takes no drag: refused at once, no ring, cursor untouched.
    if (!enabled())
        return true;
    if (refusesDrag(item))
        return true;
    // The ring appears only once the drag has passed all tests, so it shows solely for a file the
    // well would take.
    dropRing(true);
    return false;
}

bool TWFileWell::Canvas1_DragOver(kx::ui::DragItem& item, int, int x, int y)
{
    if (!enabled())
        return true;
    // Recorded before the test, so the location follows the pointer during a refused drag as well.
    mdropLocation = QPointF(x, y);
    return refusesDrag(item);
}

void TWFileWell::Canvas1_DragExit(kx::ui::DragItem&, int)
{
    mdropLocation.reset();
    dropRing(false);
    // Gives up the application-wide cursor that refusesDrag set; without this it would stay after
    // the drag has left the well.
    kx::ui::Cursors::setApplicationCursor(std::nullopt);
}

void TWFileWell::Canvas1_DropObject(kx::ui::DragItem& item, int action)
{
    if (!enabled())
        return;
    dropRing(false);
    // The pointer is inside now, though no entry was reported during the drag.
    mActionButtonStatus |= kPointerBit;
    // The well doesn't take the file itself: the owner decides in its handler and sets the value.
    // The location of the last DragOver is still kept at this point, so the handler can read it
    // from dropLocation().
    DropObject.raise(*this, item, action);
    kx::ui::Cursors::setApplicationCursor(std::nullopt);
}

// The container's own drag events do nothing: the drop canvas takes every drag.
bool TWFileWell::Event_DragEnter(kx::ui::DragItem&, int)
{
    return false;
}

bool TWFileWell::Event_DragOver(kx::ui::DragItem&, int)
{
    return false;
}

void TWFileWell::Event_DragExit(kx::ui::DragItem&, int) {}
void TWFileWell::Event_DropObject(kx::ui::DragItem&, int) {}

// ---- dragging the shown file out ----

bool TWFileWell::Event_MouseDown(int x, int y)
{
    // A contextual click is turned down so that it can open the menu instead of starting a drag.
    // The file must also still exist on disk, not merely be set.
    if (!mfile || !mfile.exists() || !allowDragFrom || !enabled() || kx::ui::InputState::isContextualClick())
        return false;
    // Event_MouseDrag measures from this point and starts one drag per press; clearing the flag
    // here is what permits the next one.
    dragStart = QPointF(x, y);
    misDragging = false;
    return true;
}

void TWFileWell::Event_MouseDrag(int x, int y)
{
    // Small movements don't count as a drag. From 10, 10 to 13, 14 is exactly 5 and starts
    // nothing; 14, 14 is about 5.7 away and does.
    if (misDragging || Tarnkit::pointDistance(x, y, dragStart.x(), dragStart.y()) <= 5)
        return;
    // The picture holds the icon and the texts only: no plate, button or ring.
    const double scale = widget() ? widget()->devicePixelRatioF() : 1.0;
    // The image is sized in device pixels, so a well 200 wide at scale 2 needs 400. With the ratio
    // set, the painter below still works in the well's own coordinates.
    QImage picture(qRound(width() * scale), qRound(height() * scale), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    // A new QImage has undefined content, so it must be cleared before anything is painted on it.
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is handed to the drag item.
        QPainter painter(&picture);
        for (kx::ui::Control* control : {static_cast<kx::ui::Control*>(mfileIconWell), static_cast<kx::ui::Control*>(mfileNameLabel),
                                         static_cast<kx::ui::Control*>(mfileModificationDateLabel),
                                         static_cast<kx::ui::Control*>(mfileSizeLabel)}) {
            if (QWidget* view = control->widget(); view && control->visible())
                view->render(&painter, QPoint(control->left(), control->top()), QRegion(), QWidget::DrawChildren);
        }
    }
    // Set before Drag() runs, so further drag events arriving for this press return at once.
    misDragging = true;
    kx::ui::DragItem drag(widget(), QRect(0, 0, width(), height()), picture);
    drag.setFolderItem(mfile);
    kx::ui::Window* source = window();
    // The helper names the source window only while the drag runs. It is emptied on both ways out,
    // also when Drag() throws, so no later code mistakes an old window for a current source. It is
    // empty from the start if the well has no window.
    Tarnkit::dragHelper = source ? kx::Variant::fromGuardedObject(source->guard()) : kx::Variant();
    try {
        drag.Drag();
    } catch (...) {
        Tarnkit::dragHelper = kx::Variant();
        throw;
    }
    Tarnkit::dragHelper = kx::Variant();
}

// ---- the action menu ----

void TWFileWell::actionButton_Action()
{
    auto menu = kx::ui::MenuItem::create(QString());
    const bool show = constructActionMenu.raise(*this, menu);
    // The handler gets the pointer by reference and may have replaced or cleared it, so it is
    // tested again after the call. An empty menu isn't shown.
    if (!show || !menu || menu->Count() < 1)
        return;
    // No choice gives null, and then menuAction isn't raised. The local pointer keeps the menu,
    // and with it the chosen item, alive during the handler.
    if (kx::ui::MenuItem* chosen = Tarnkit::popUpWithinView(*menu, 0, 0, *mactionButton, -1))
        menuAction.raise(*this, *chosen);
}

bool TWFileWell::Event_KeyDown(const QString& key)
{
    if (key != QLatin1String(" "))
        return false;
    // Space pushes the button, so it takes the same way through actionButton_Action as a click.
    // The key counts as handled even if the button can't be pushed.
    if (hasActionButton() && mactionButton->enabled() && enabled())
        mactionButton->Push();
    return true;
}

bool TWFileWell::Event_ConstructContextualMenu(kx::ui::MenuItem& base, int, int)
{
    if (!enabled())
        return false;
    // The framework shows its own base menu; the handler fills it in place.
    std::shared_ptr<kx::ui::MenuItem> menu(std::shared_ptr<kx::ui::MenuItem>(), &base);
    return constructActionMenu.raise(*this, menu);
}

bool TWFileWell::Event_ContextualMenuAction(kx::ui::MenuItem& hitItem)
{
    return menuAction.raise(*this, hitItem);
}

std::int64_t TWFileWell::NSEventMonitor_action(std::int64_t event)
{
    // While a mouse button is down the cursor stays as it is, so a press or drag isn't disturbed.
    if (kx::ui::InputState::isMouseDown())
        return event;
    const std::uint64_t flags = kx::ns::sendMessage(kx::ns::Handle(event), "modifierFlags").toULongLong();
    std::optional<kx::ui::CursorKind> wanted;
    if (flags & kx::ui::NativeEvent::ControlKeyMask) {
        // The menu is built only to learn whether there would be one, then discarded. The owner's
        // constructActionMenu handler therefore runs without a menu being shown and must not rely
        // on one following.
        auto menu = kx::ui::MenuItem::create(QString());
        if (constructActionMenu.raise(*this, menu) && menu && menu->Count() > 0)
            wanted = kx::ui::CursorKind::ContextualMenu;
    }
    // With Control released, wanted is empty and the default cursor returns. Repeated events with
    // the same outcome change nothing.
    if (wanted != mmouseCursor)
        setMouseCursor(wanted);
    return event;
}

void TWFileWell::setMouseCursor(std::optional<kx::ui::CursorKind> cursor)
{
    mmouseCursor = cursor;
    if (QWidget* view = widget()) {
        if (cursor)
            view->setCursor(kx::ui::Cursors::cursor(*cursor));
        else
            view->unsetCursor();
    }
}

void TWFileWell::releaseMonitor()
{
    // Dropping the monitor removes it; an owner of a copy keeps only a
    // removed one.
    if (mNSEventMonitor_Object)
        mNSEventMonitor_Object->release();
    mNSEventMonitor_Object.reset();
}

// ---- hover and focus ----

void TWFileWell::setStatusBit(int bit, bool on, const QString& cause)
{
    // Button and enabled bits make 12, so a value above 12 needs both and at least one of focus or
    // pointer. Going from 12 to 14 as the pointer enters requests a layout pass; 14 to 15 as focus
    // follows doesn't, since the button already shows.
    const bool before = mActionButtonStatus > 12;
    mActionButtonStatus = on ? (mActionButtonStatus | bit) : (mActionButtonStatus & ~bit);
    if ((mActionButtonStatus > 12) != before)
        updateLayout(cause);
}

void TWFileWell::Event_MouseEnter()
{
    if (!enabled() || kx::ui::InputState::isMouseDown())
        return;
    setStatusBit(kPointerBit, true, QStringLiteral("TWFileWell.MouseEnter"));
    std::weak_ptr<kx::ui::Control> alive = guard();
    // An earlier monitor is removed first, so two entries without an exit between them don't leave
    // two monitors running.
    releaseMonitor();
    mNSEventMonitor_Object = TWEventMonitor::addLocalMonitor(kFlagsChangedMask, [this, alive](std::int64_t event) {
        // If the well is gone, the event is passed on unchanged and the dead object isn't touched.
        return alive.expired() ? event : NSEventMonitor_action(event);
    });
}

void TWFileWell::Event_MouseExit()
{
    if (enabled() && !kx::ui::InputState::isMouseDown())
        setStatusBit(kPointerBit, false, QStringLiteral("TWFileWell.MouseExit"));
    // Monitor and cursor are given up whatever the state, even if the well was disabled or a
    // button is held while the pointer leaves.
    releaseMonitor();
    setMouseCursor(std::nullopt);
}

void TWFileWell::Event_GotFocus()
{
    if (enabled())
        setStatusBit(kFocusBit, true, QStringLiteral("TWFileWell.GotFocus"));
}

void TWFileWell::Event_LostFocus()
{
    if (enabled())
        setStatusBit(kFocusBit, false, QStringLiteral("TWFileWell.LostFocus"));
}

// ---- Quick Look ----

std::int64_t TWFileWell::QLDataObject_numberOfItems(std::int64_t)
{
    return mfile ? 1 : 0;
}

std::int64_t TWFileWell::QLDataObject_itemAtIndex(std::int64_t, std::int64_t)
{
    if (!mfile) {
        mQLItem = nullptr;
        return 0;
    }
    // The panel is handed a pointer, so the well keeps the object it points to.
    mQLItem = Tarnkit::NSURL(mfile);
    return std::int64_t(kx::ns::handleOf(mQLItem.get()));
}
