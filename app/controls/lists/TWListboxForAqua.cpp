// Set-up and behaviour of the native-look list box: opening and closing
// (hooks, observers, the bus, the scroller registrations), the pointer
// entering and leaving, the focus with its deferred check, and the
// properties that stand in for the base's.
#include "app/controls/lists/TWListboxForAqua.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/appkit/RadoListBoxHacker.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/CallLater.h"
#include "platform/core/Timer.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NativeView.h"

#include <QRectF>
#include <QSizeF>

namespace {

constexpr const char* kFrameChanged = "NSViewFrameDidChangeNotification";
constexpr const char* kScrollerClassName = "RDOScroller";

} // namespace

TWListboxForAqua::TWListboxForAqua()
{
    // Handled here; the owner attaches to the events declared by the class.
    Closing.seal();
    MouseEnter.seal();
    MouseExit.seal();
    GotFocus.seal();
    LostFocus.seal();
    CellBackgroundPaint.seal();
    MouseMove.seal();
    DisclosureWidgetPaint.seal();
    ExpandRow.seal();
    CellTextPaint.seal();
    CellLostFocus.seal();
}

TWListboxForAqua::~TWListboxForAqua() = default;

void TWListboxForAqua::copyDesignFrom(const kx::ui::Control& other)
{
    ListBox::copyDesignFrom(other);
    const auto* list = dynamic_cast<const TWListboxForAqua*>(&other);
    if (!list)
        return;
    mBackgroundStyle = list->mBackgroundStyle;
    mScrollbarStyle = list->mScrollbarStyle;
    mbackgroundColor = list->mbackgroundColor;
    mrowStyle = list->mrowStyle;
    mselectionColor = list->mselectionColor;
    mborderStyle = list->mborderStyle;
    mAllowExpandableRowsUsersSetting = list->mAllowExpandableRowsUsersSetting;
    mColorSupportWallpaperTinting = list->mColorSupportWallpaperTinting;
}

QList<kx::ns::Handle> TWListboxForAqua::nativeScrollers() const
{
    QList<kx::ns::Handle> scrollers;
    const kx::ns::Handle view = handle();
    if (!view)
        return scrollers;
    for (const QVariant& value : kx::ns::sendMessage(view, "subviews").toList()) {
        const kx::ns::Handle subview = kx::ns::handleFromValue(value);
        if (kx::ns::sendMessage(subview, "className").toString() == QLatin1String(kScrollerClassName))
            scrollers << subview;
    }
    return scrollers;
}

void TWListboxForAqua::Event_Open()
{
    const kx::ns::Handle view = handle();

    // 1. The list view's five hooks, bound weakly to this list.
    {
        const std::weak_ptr<kx::ui::Control> alive = guard();
        auto handlers = std::make_shared<RadoListBoxHacker::Handlers>();
        handlers->drawFocusRingMask = [alive, this] { return !alive.expired() && viewDrawFocusRing(); };
        handlers->viewDidChangeEffectiveAppearance = [alive, this] {
            if (!alive.expired())
                viewAppearanceChanged();
        };
        handlers->viewDidHide = [alive, this] {
            if (!alive.expired())
                viewDidHide();
        };
        handlers->frameChanged = [alive, this] {
            if (!alive.expired())
                backgroundEnsureIsCorrect();
        };
        handlers->viewDidUnhide = [alive, this] {
            if (!alive.expired())
                viewDidUnhide();
        };
        // The patch belongs to the application's start-up; a list opened
        // before it (or without one) installs it itself.
        if (!RadoListBoxHacker::isHacked())
            RadoListBoxHacker::hack();
        RadoListBoxHacker::registerListbox(*this, handlers);
    }

    // 2. Frame changes of the list view reach hook 3.
    kx::ns::sendMessage(Foundation::NSNotificationCenter_defaultCenter(), "addObserver:selector:name:object:",
                        {kx::ns::handleValue(view), QByteArray("frameChanged:"), QLatin1String(kFrameChanged), kx::ns::handleValue(view)});
    m_frameObserverAdded = true;
    kx::ns::sendMessage(view, "setPostsFrameChangedNotifications:", {true});

    // 3. Before 10.14 the window's content view is made layer-backed.
    if (!Tarnkit::operatingSystemisAtLeastMojave) {
        const QVariant window = kx::ns::sendMessage(view, "window");
        kx::ns::sendMessage(kx::ns::handleFromValue(kx::ns::sendMessage(kx::ns::handleFromValue(window), "contentView")),
                            "setWantsLayer:", {true});
    }

    // 4. A transparent list over the layer.
    kx::ns::sendMessage(view, "setWantsLayer:", {true});
    setTransparent(true);

    // 5. and 6. The scroller machinery, with this list as its scrollers' owner.
    if (!NSScroller::hacked())
        NSScroller::hack();
    // The style's flags decide whether the bars float, and so which
    // scrollers exist; set them before the scrollers are looked for.
    applyScrollbarStyleFlags(mScrollbarStyle);
    registerNativeScrollers();
    m_followScrollers = true;

    // 7. The style in force, the fade armed, no automatic hiding.
    setScrollbarStyle(mScrollbarStyle);
    scrollbarsHide();
    setAllowAutoHideScrollbars(false);

    // 8. The colour set is built at the first paint.
    mColorNeedsAnUpdate = true;

    // 9. The background box, placed at the end.
    m_backgroundNSBox = AppKit::NSBox_create(QRectF(0, 0, 10, 10), 0, mBackgroundStyle == 2 ? nullptr : mbackgroundNSColor.get());
    if (m_backgroundNSBox)
        kx::ns::sendMessage(m_backgroundNSBox, "setContentViewMargins:", {QSizeF(0, 0)});

    // 10. The row style in force.
    mEffectiveRowStyle = mrowStyle == 2 ? (Tarnkit::operatingSystemisAtLeastBigSur ? 1 : 0) : mrowStyle;

    // 11. The emphasized selection colour; one the owner chose stays.
    if (!mselectionColor.isColor())
        mSelectionNSColor = AppKit::NSColor_selectedContentBackgroundColor();

    // 12. Border settings made before the list had a view.
    setBorderStyle(mborderStyle);

    // 13. The concealer's notification.
    twNotificationCenter::listen(this, {QLatin1String(kConcealerNotification)});

    // 14. Inset rows without the owner's expandable rows leave room on the left.
    setColumnAlignmentOffsetAt(0, mEffectiveRowStyle == 1 && !allowExpandableRows() ? 14 : 0);

    // 15. and 16.
    Open.raise(*this);
    backgroundEnsureIsCorrect();
}

void TWListboxForAqua::Event_Close()
{
    const kx::ns::Handle view = handle();
    if (m_frameObserverAdded) {
        kx::ns::sendMessage(Foundation::NSNotificationCenter_defaultCenter(), "removeObserver:name:object:",
                            {kx::ns::handleValue(view), QLatin1String(kFrameChanged), kx::ns::handleValue(view)});
        m_frameObserverAdded = false;
    }
    RadoListBoxHacker::unregisterListbox(*this);
    if (addedScrollerHandler) {
        NSScroller::notificationMapRemove(RadoWeakRef::to(guard()));
        m_registeredScrollers.clear();
    }
    m_followScrollers = false;
    dropFadeTimer();
    mbackgroundNSColor = nullptr;
    mSelectionNSColor = nullptr;
    mColorAltRow = nullptr;
    mColorFixedRow = nullptr;
    twNotificationCenter::stopListening(this);
    // The layer goes with the list: row colours must not stay painted where
    // no list is any more.
    if (m_backgroundNSBox) {
        kx::ns::sendMessage(m_backgroundNSBox, "removeFromSuperview");
        // Out of every view now, so nothing paints it or sends it events.
        delete kx::ui::appkit::viewOfHandle(m_backgroundNSBox);
        m_backgroundNSBox = 0;
        m_rowBackground.clear();
        m_rowBackgroundCount = 0;
    }
}

void TWListboxForAqua::Event_MouseEnter()
{
    dropFadeTimer();
    mouseEnter.raise(*this);
}

void TWListboxForAqua::Event_MouseExit()
{
    scrollbarsHide();
    mouseExit.raise(*this);
    if (mlastMouseRow != -1) {
        const int row = mlastMouseRow;
        mlastMouseRow = -1;
        mouseExitedRow.raise(*this, row);
    }
}

void TWListboxForAqua::Event_GotFocus()
{
    mhasFocus = true;
    backgroundUpdateSelection();
    gotFocus.raise(*this);
}

void TWListboxForAqua::Event_LostFocus()
{
    const std::weak_ptr<kx::ui::Control> alive = guard();
    kx::callLater(100, [alive, this] {
        if (!alive.expired())
            handleLostFocus();
    });
    lostFocus.raise(*this);
}

void TWListboxForAqua::handleLostFocus()
{
    const kx::ns::Handle view = handle();
    if (!view)
        return;
    const kx::ns::Handle window = kx::ns::handleFromValue(kx::ns::sendMessage(view, "window"));
    const kx::ns::Handle responder = kx::ns::handleFromValue(kx::ns::sendMessage(window, "firstResponder"));
    bool focused = true;
    if (!responder) {
        focused = false;
    } else if (responder == view) {
        // the list view itself
    } else if (kx::ns::sendMessage(responder, "isKindOfClass:", {kx::ns::classValue(kx::ns::Class::named(QStringLiteral("NSView")))}).toBool()
               && kx::ns::sendMessage(responder, "isDescendantOf:", {kx::ns::handleValue(view)}).toBool()) {
        // a cell editor or a row control inside the list
    } else if (responder == window) {
        // Nothing holds the focus: the list takes it back.
        SetFocus();
        return;
    } else {
        focused = false;
    }
    if (focused != mhasFocus) {
        mhasFocus = focused;
        backgroundUpdateSelection();
    }
}

void TWListboxForAqua::setAllowExpandableRows(bool allow)
{
    mAllowExpandableRowsUsersSetting = allow;
    ListBox::setAllowExpandableRows(allow || mEffectiveRowStyle == 1);
    setRowStyle(rowStyle());
}

void TWListboxForAqua::setHasHeader(bool has)
{
    ListBox::setHasHeader(has);
    backgroundRebuild();
}
