/*
 * Gives a window its own view of a menu bar and offers key presses in that window to the bar
 * first. Attaching creates the view, places it in the window and records window, bar and view in
 * one static table. An application-wide event filter, installed by the first attach, finds the bar
 * through that table, so removing the entry is enough to stop the keys.
 */
#include "platform/ui/menus/MenuHost.h"

#include "platform/ui/menus/KeyboardShortcut.h"
#include "platform/ui/menus/MenuBar.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace kx::ui {

namespace {

struct Host {
    std::weak_ptr<MenuItem> bar;
    QPointer<QMenuBar> view;
};

QHash<const QWidget*, Host>& hosts()
{
    static QHash<const QWidget*, Host> h;
    return h;
}

// Matches key presses in host windows against their bar before the focus
// widget takes them, the way a menu's key equivalents come first.
class KeyEquivalentFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        // A key no widget takes travels up to the parents, through this
        // filter again; it was already offered to the bar.
        auto* widget = static_cast<QWidget*>(watched);
        // With a line edit inside a panel, the edit's press is offered first; if ignored, the same
        // event comes back for the panel, the parent of the last widget, and passes. The address
        // alone would not do, since a later event may be built at the same place.
        if (event == m_lastEvent && m_lastWidget && widget == m_lastWidget->parentWidget()) {
            m_lastWidget = widget;
            return false;
        }
        m_lastEvent = event;
        m_lastWidget = widget;
        // Lookup goes by top-level window: a bar attached to a widget nested in another window is
        // not found here.
        const QWidget* window = widget->window();
        MenuBar* bar = menuBarOf(window);
        if (!bar)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence sequence = KeyboardShortcut::fromKeyEvent(key->key(), key->modifiers());
        if (sequence.isEmpty())
            return false;
        std::shared_ptr<MenuItem> keep = bar->weak_from_this().lock();
        bool taken = false;
        MenuItem::runGuarded([&] { taken = bar->performKeyEquivalent(sequence); });
        if (!taken)
            return false;
        key->accept();
        return true;
    }

private:
    const QEvent* m_lastEvent = nullptr;
    QPointer<QWidget> m_lastWidget;
};

void installFilter()
{
    static KeyEquivalentFilter* filter = nullptr;
    if (!filter) {
        filter = new KeyEquivalentFilter;
        qApp->installEventFilter(filter);
    }
}

QMenuBar* remember(QWidget* window, MenuBar& bar, QMenuBar* view)
{
    hosts().insert(window, {bar.weak_from_this(), view});
    // The pointer serves only as a key, so a new widget at the same address inherits no entry.
    QObject::connect(window, &QObject::destroyed, [window] { hosts().remove(window); });
    installFilter();
    return view;
}

} // namespace

QMenuBar* attachMenuBar(QMainWindow* window, MenuBar& bar)
{
    if (!window)
        return nullptr;
    detachMenuBar(window);
    QMenuBar* view = bar.createView(window);
    window->setMenuBar(view);
    return remember(window, bar, view);
}

QMenuBar* attachMenuBar(QWidget* window, MenuBar& bar)
{
    if (!window)
        return nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return attachMenuBar(main, bar);
    detachMenuBar(window);
    QMenuBar* view = bar.createView(window);
    QLayout* layout = window->layout();
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->setMenuBar(view);
    return remember(window, bar, view);
}

void detachMenuBar(QWidget* window)
{
    const auto it = hosts().find(window);
    if (it == hosts().end())
        return;
    // Copied out because erasing the entry invalidates the iterator. The QPointer turns null if
    // unhooking destroys the view, and deleting null does nothing.
    QPointer<QMenuBar> view = it->view;
    hosts().erase(it);
    if (view) {
        if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuBar() == view)
            main->setMenuBar(nullptr);
        else if (window->layout() && window->layout()->menuBar() == view)
            window->layout()->setMenuBar(nullptr);
        delete view;
    }
}

MenuBar* menuBarOf(const QWidget* window)
{
    const auto it = hosts().constFind(window);
    if (it == hosts().constEnd())
        return nullptr;
    // The cast holds because remember stores only MenuBar objects. The caller gets no ownership,
    // so the filter locks its own reference before handlers run.
    return static_cast<MenuBar*>(it->bar.lock().get());
}

} // namespace kx::ui
