#include "app/core/kit/DocumentWindows.h"

#include "app/core/kit/ControlHelpers.h"
#include "platform/core/CallLater.h"
#include "platform/core/Clock.h"
#include "platform/core/Timer.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NSDocument.h"
#include "platform/ui/appkit/NSWindowController.h"
#include "platform/ui/appkit/NativeView.h"
#include "shared/kit/Identifiers.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/SameFile.h"

#include <QMainWindow>

#include <cmath>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace Tarnkit {

using kx::ns::Handle;
using kx::ui::Window;
using kx::ui::appkit::NSWindowController;

namespace {

kx::ns::Url* urlOf(const QVariant& value)
{
    return dynamic_cast<kx::ns::Url*>(kx::ns::objectFromValue(value));
}

// The content view's handle of a window, 0 without one.
Handle contentViewOf(const Window& window)
{
    return kx::ns::handleFromValue(kx::ns::sendMessage(window.handle(), "contentView"));
}

// The running resize of a window; it goes with the window's widget.
class SmoothResize : public kx::Timer {
public:
    SmoothResize(Window& window, QRectF from, QRectF to, std::function<void()> ended)
        : kx::Timer(window.widget()), m_window(window.guard()), m_from(from), m_to(to), m_ended(std::move(ended)),
          m_start(kx::Clock::current().microseconds())
    {
        setObjectName(QStringLiteral("Tarnkit.smoothResize"));
        setPeriod(kFrameMilliseconds);
        setAction([this] { step(); });
        setMode(Mode::Multiple);
    }

    static constexpr int kFrameMilliseconds = 16;

private:
    void step()
    {
        // The time gone, not the frames counted: a busy event loop drops
        // frames, and a resize that counted them would end late, after
        // whoever waits for its end by the clock.
        const double elapsed = double(kx::Clock::current().microseconds() - m_start) / 1000.0;
        const double t = std::clamp(elapsed / kSmoothResizeMilliseconds, 0.0, 1.0);
        const auto window = m_window.lock();
        if (!window) {
            setMode(Mode::Off);
            return;
        }
        // Ease in and out, as the platform's frame animation does.
        const double eased = t * t * (3 - 2 * t);
        const auto mix = [eased](double a, double b) { return a + (b - a) * eased; };
        window->setFrameRect(t >= 1 ? m_to
                                    : QRectF(mix(m_from.x(), m_to.x()), mix(m_from.y(), m_to.y()),
                                             mix(m_from.width(), m_to.width()), mix(m_from.height(), m_to.height())));
        if (t >= 1) {
            setMode(Mode::Off);
            deleteLater();
            // Out of the window's running resizes first: what `ended` does
            // may start the next one, which deletes those.
            setParent(nullptr);
            if (const std::function<void()> ended = std::exchange(m_ended, {}))
                ended();
        }
    }

    std::weak_ptr<Window> m_window;
    QRectF m_from;
    QRectF m_to;
    std::function<void()> m_ended;
    qint64 m_start = 0;
};

// The windows showWhenReady has yet to show, in the order they were handed
// to it; each leaves the list when its turn comes (or it went meanwhile).
QList<std::weak_ptr<Window>>& waitingToShow()
{
    static QList<std::weak_ptr<Window>> windows;
    return windows;
}

// Takes the window out of the list, and any window gone meanwhile.
void stopWaiting(const std::weak_ptr<Window>& window)
{
    waitingToShow().removeIf([&window](const std::weak_ptr<Window>& waiting) {
        const bool same = !waiting.owner_before(window) && !window.owner_before(waiting);
        return same || waiting.expired();
    });
}

// Open windows front to back, then those about to show.
QList<Window*> openAndWaitingWindows()
{
    QList<Window*> windows = Window::windowsFrontToBack();
    for (const std::weak_ptr<Window>& waiting : waitingToShow())
        if (const auto held = waiting.lock(); held && !held->isClosed() && !windows.contains(held.get()))
            windows << held.get();
    return windows;
}

} // namespace

void NSDocument(Window& window, Handle document)
{
    const Handle native = window.handle();
    if (!native)
        return;
    Handle controller = kx::ns::handleFromValue(kx::ns::sendMessage(native, "windowController"));
    if (!controller) {
        const Handle made = kx::ns::handleFromValue(kx::ns::sendMessage(NSWindowController::objectClass(), "alloc"));
        controller = kx::ns::handleFromValue(kx::ns::sendMessage(made, "initWithWindow:", {kx::ns::handleValue(native)}));
        kx::ns::sendMessage(native, "setWindowController:", {kx::ns::handleValue(controller)});
        // The window holds it now; the reference alloc gave is not kept twice.
        if (auto* object = kx::ns::NativeHandles::objectOf(made))
            object->release();
    }
    if (kx::ns::handleFromValue(kx::ns::sendMessage(controller, "document")) != document) {
        kx::ns::sendMessage(document, "addWindowController:", {kx::ns::handleValue(controller)});
        window.setRestorable(true);
        window.setIdentifier(UUIDCreate());
        // The window represents the document's file, as the platform's controller makes it.
        if (auto* url = urlOf(kx::ns::sendMessage(document, "fileURL")); url && url->isFileURL())
            window.setRepresentedFile(url->path());
    }
    window.setTitle(kx::ns::sendMessage(document, "displayName").toString());
}

Handle NSDocument(const Window& window)
{
    const Handle controller = kx::ns::handleFromValue(kx::ns::sendMessage(window.handle(), "windowController"));
    return kx::ns::handleFromValue(kx::ns::sendMessage(controller, "document"));
}

Handle NSDocumentCreateFromFolderItem(const kx::FileItem* item)
{
    if (!item)
        return 0;
    const Handle document = kx::ns::handleFromValue(kx::ns::sendMessage(
        kx::ns::handleFromValue(kx::ns::sendMessage(kx::ui::appkit::NSDocument::objectClass(), "alloc")), "init"));
    // Our file URLs keep the path itself, so an existing file's reference URL
    // and its plain URL are one and the same.
    const auto url = kx::ns::Url::fileURLWithPath(item->nativePath(), item->isFolder());
    kx::ns::sendMessage(document, "setFileURL:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(url.get()))});
    return document;
}

Handle NSDocument_createFromFolderItem(const kx::FileItem* item)
{
    return NSDocumentCreateFromFolderItem(item);
}

Window* findWindowForFile(const kx::FileItem& item)
{
    const QString path = item.nativePath();
    const bool itemExists = item.exists();
    for (Window* window : openAndWaitingWindows()) {
        QString shown;
        if (const Handle document = NSDocument(*window)) {
            if (auto* url = urlOf(kx::ns::sendMessage(document, "fileURL")))
                shown = url->path();
        } else {
            shown = window->representedFile();
        }
        if (shown.isEmpty())
            continue;
        // Two existing items are one file when the disk says so (a link, another
        // spelling); otherwise only the paths can be compared.
        const kx::FileItem shownItem(shown);
        const bool bothExist = itemExists && shownItem.exists();
        if (bothExist ? Tarnkit::sameFile(shownItem, item) : sameText(shown, path))
            return window;
    }
    return nullptr;
}

std::optional<kx::FileItem> representedFolderitem(const Window& window)
{
    if (!window.handle() || window.representedFile().isEmpty())
        return std::nullopt;
    return kx::FileItem(window.representedFile());
}

void showWhenReady(Window& window)
{
    if (!window.childWindows().isEmpty()) {
        if (!window.visible())
            window.Show();
        return;
    }
    window.Hide();
    // Until then a request for its file finds it (findWindowForFile).
    const std::weak_ptr<Window> owned = window.guard();
    stopWaiting(owned);
    waitingToShow() << owned;
    // Held by a guard: a window that goes or closes in the meantime stays as it is.
    kx::callLater(1, [guard = window.guard(), owned] {
        stopWaiting(owned);
        if (const auto held = guard.lock(); held && !held->isClosed())
            showWhenReadyCallback(*held);
    });
}

void showAfterWaitingWindows(Window& window, std::function<void()> show)
{
    kx::callLater(1, [guard = window.guard(), show = std::move(show)]() mutable {
        const auto held = guard.lock();
        if (!held || held->isClosed())
            return;
        const bool waiting = std::any_of(waitingToShow().cbegin(), waitingToShow().cend(), [](const std::weak_ptr<Window>& other) {
            const auto shown = other.lock();
            return shown && !shown->isClosed();
        });
        if (waiting)
            showAfterWaitingWindows(*held, std::move(show));
        else
            show();
    });
}

void showWhenReadyCallback(Window& window)
{
    window.Show();
    NSView_invalidate(contentViewOf(window));
}

Window* firstDocumentWindow()
{
    for (Window* window : Window::windowsFrontToBack())
        if (window->type() == Window::Type::Document)
            return window;
    return nullptr;
}

void title(Window& window, const QString& titleText, const QString& subtitle)
{
    if (kx::ns::respondsToSelector(window.handle(), QByteArrayLiteral("setSubtitle:"))) {
        window.setTitle(titleText);
        window.setSubtitle(subtitle);
        return;
    }
    window.setTitle(subtitle.trimmed().isEmpty() ? titleText : titleText + QStringLiteral(" - ") + subtitle);
}

void smoothResize(Window& window, double width, double height, bool display, std::function<void()> ended)
{
    // Top-down coordinates: keeping the frame's y keeps the top edge.
    QRectF content = window.contentRect();
    if (width > 0)
        content.setWidth(width);
    if (height > 0)
        content.setHeight(height);
    const QRectF from = window.frameRect();
    QRectF to = window.frameRectForContentRect(content);
    to.moveTop(from.top());
    // One resize at a time: a new one starts from where the last one got to.
    if (QWidget* widget = window.widget()) {
        for (auto* running : widget->findChildren<SmoothResize*>(QString(), Qt::FindDirectChildrenOnly))
            delete running;
        new SmoothResize(window, from, to, std::move(ended));
    } else {
        window.setFrameRect(to);
        if (ended)
            ended();
    }
    if (display)
        window.Refresh();
}

bool supportsTabbing()
{
    if (mAppSupportsTabbing != 0)
        return mAppSupportsTabbing == 2;
    const kx::ns::Class* windowClass = kx::ns::Class::named(QStringLiteral("NSWindow"));
    mAppSupportsTabbing = kx::ns::respondsToSelector(windowClass, QByteArrayLiteral("setAllowsAutomaticWindowTabbing:")) ? 2 : 1;
    return mAppSupportsTabbing == 2;
}

bool isDark(const Window& window)
{
    if (!window.widget())
        return false;
    return kx::ui::Theme::instance().effectiveAppearance(window.widget()).contains(QLatin1String("Dark"));
}

void toggleTheme(Window& window)
{
    QString name;
    if (isDark(window))
        name = QString::fromLatin1(kx::ui::Theme::kAqua);
    else if (operatingSystemIsAtLeastVersion(10, 14, 0))
        name = QString::fromLatin1(kx::ui::Theme::kDarkAqua);
    else
        name = QString::fromLatin1(kx::ui::Theme::kVibrantDark);
    window.setAppearanceName(name);
    NSView_invalidate(contentViewOf(window));
}

void fitIntoScreen(Window& window)
{
    const kx::ui::ScreenInfo screen = kx::ui::Screens::at(kx::ui::Screens::indexFor(window.frameRect().toRect()));
    const QRect visible = screen.availableFrame;
    const double chrome = NSWIndow_chromeHeight(window.handle());
    if (window.height() + chrome > visible.height())
        window.setHeight(int(std::trunc(visible.height() - chrome)));
    if (window.width() > visible.width())
        window.setWidth(int(std::trunc(double(visible.width()))));
}

double NSWIndow_chromeHeight(Handle nativeWindow)
{
    QWidget* widget = kx::ui::appkit::viewOfHandle(nativeWindow);
    if (!widget || !widget->isWindow())
        return 0;
    // The window manager's title bar (none offscreen) and what the window
    // shows above its content: the toolbar.
    double chrome = widget->geometry().top() - widget->frameGeometry().top();
    // (The menu bar a window may carry stands for the screen's: not chrome.)
    if (auto* main = qobject_cast<QMainWindow*>(widget))
        for (QToolBar* bar : main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->isVisible() && main->toolBarArea(bar) == Qt::TopToolBarArea)
                chrome += bar->height();
    return std::max(0.0, chrome);
}

} // namespace Tarnkit
