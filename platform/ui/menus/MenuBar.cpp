#include "platform/ui/menus/MenuBar.h"

#include "platform/ui/menus/MenuResponder.h"
#include "platform/ui/menus/NativeMenu.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QWidget>

namespace kx::ui {

namespace {

MenuBar::WindowListProvider& windowListProvider()
{
    static MenuBar::WindowListProvider provider;
    return provider;
}

// Every item below the root, depth first, kept alive while handlers run.
void collect(MenuItem& item, QList<std::shared_ptr<MenuItem>>& out)
{
    for (int i = 0; i < item.Count(); ++i) {
        MenuItem* child = item.Item(i);
        out.append(child->shared_from_this());
        collect(*child, out);
    }
}

} // namespace

MenuBar::MenuBar() : m_applicationMenu(new NativeMenu(nullptr))
{
    m_applicationMenu->setTitle(QGuiApplication::applicationDisplayName());
    QObject::connect(m_applicationMenu, &QMenu::aboutToShow, m_applicationMenu, [this] { runGuarded([this] { updateEnabling(); }); });
}

MenuBar::~MenuBar()
{
    for (QAction* action : std::as_const(m_windowActions))
        delete action;
    for (const QPointer<QMenuBar>& view : std::as_const(m_views)) {
        if (view)
            view->clear();
    }
    delete m_applicationMenu;
}

std::shared_ptr<MenuBar> MenuBar::create()
{
    return std::make_shared<MenuBar>();
}

QMenuBar* MenuBar::createView(QWidget* parent)
{
    auto* view = new QMenuBar(parent);
    // Menus of a bar are never native here: the platform has no global bar.
    view->setNativeMenuBar(false);
    m_views.append(view);
    rebuildViews();
    return view;
}

QList<QMenuBar*> MenuBar::views() const
{
    QList<QMenuBar*> live;
    for (const QPointer<QMenuBar>& view : m_views) {
        if (view)
            live.append(view);
    }
    return live;
}

QMenu* MenuBar::applicationMenu() const
{
    return m_applicationMenu;
}

void MenuBar::setApplicationMenuTitle(const QString& title)
{
    m_applicationMenu->setTitle(title);
}

bool MenuBar::showsInParentMenu(const MenuItem& child) const
{
    return child.kind() == Kind::Plain;
}

void MenuBar::treeChanged()
{
    rebuildApplicationMenu();
    rebuildViews();
}

void MenuBar::rebuildApplicationMenu()
{
    QList<std::shared_ptr<MenuItem>> items;
    collect(*this, items);
    const QList<QAction*> old = m_applicationMenu->actions();
    for (QAction* action : old)
        m_applicationMenu->removeAction(action);
    // The application's own items in build order, then Preferences, then
    // Quit set apart, as the platform's application menu orders them. The
    // menu folds doubled separators.
    bool any = false;
    for (const Kind kind : {Kind::ApplicationMenu, Kind::Preferences, Kind::Quit}) {
        for (const std::shared_ptr<MenuItem>& item : std::as_const(items)) {
            if (item->kind() != kind)
                continue;
            if (kind == Kind::Quit && any)
                m_applicationMenu->addSeparator();
            m_applicationMenu->addAction(item->action());
            any = true;
        }
    }
    m_applicationMenu->menuAction()->setVisible(any);
}

void MenuBar::rebuildViews()
{
    for (QMenuBar* view : views()) {
        view->clear();
        view->addAction(m_applicationMenu->menuAction());
        for (int i = 0; i < Count(); ++i) {
            MenuItem* top = Item(i);
            top->menu(); // a top-level menu is a menu even while empty
            view->addAction(top->action());
        }
    }
}

void MenuBar::updateEnabling()
{
    // A handler may open a menu or press keys; never enable inside enabling.
    if (m_enabling)
        return;
    m_enabling = true;
    std::shared_ptr<MenuItem> keep = weak_from_this().lock();
    const QList<MenuResponder*> chain = MenuResponderChain::current();
    QList<std::shared_ptr<MenuItem>> items;
    collect(*this, items);
    for (const std::shared_ptr<MenuItem>& item : std::as_const(items)) {
        if (item->isSeparator())
            continue;
        const auto handled = [&] {
            // Menus are always open to the pointer, even one built empty.
            bool answered = item->Count() > 0 || item->Parent() == this || item->Action.isImplemented();
            const QString name = item->Name();
            for (int i = 0; !answered && i < chain.size(); ++i)
                answered = chain.at(i)->handlesMenu(name);
            return answered;
        };
        const bool enabled = item->AutoEnable() && handled();
        item->setEnabled(enabled);
        // One that is not automatic shows where it is handled, greyed until a
        // responder enables it, and is out of sight everywhere else.
        if (item->OnlyWhereHandled())
            item->setVisible(item->AutoEnable() ? enabled : handled());
    }
    try {
        for (const std::shared_ptr<MenuItem>& item : std::as_const(items))
            item->Event_EnableMenu();
        for (MenuResponder* responder : chain)
            responder->enableMenuItems();
    } catch (...) {
        m_enabling = false;
        throw;
    }
    m_enabling = false;
}

namespace {

// Depth first through visible menus; a hidden item (or one in a hidden menu)
// takes no keys, but an alternate hidden by the swap does. With
// `outOfSightCounts`, an item shown only where it is handled counts too.
MenuItem* itemTaking(MenuItem& menu, const QKeySequence& sequence, bool outOfSightCounts)
{
    for (int i = 0; i < menu.Count(); ++i) {
        MenuItem* item = menu.Item(i);
        if (item->isSeparator())
            continue;
        if (!item->Visible() && !(outOfSightCounts && item->OnlyWhereHandled()))
            continue;
        if (item->keySequence() == sequence)
            return item;
        if (MenuItem* found = itemTaking(*item, sequence, outOfSightCounts))
            return found;
    }
    return nullptr;
}

} // namespace

MenuItem* MenuBar::itemForKeyEquivalent(const QKeySequence& sequence)
{
    return sequence.isEmpty() ? nullptr : itemTaking(*this, sequence, false);
}

bool MenuBar::performKeyEquivalent(const QKeySequence& sequence)
{
    // An item shown only where it is handled may be out of sight from the
    // last pass over another window: its key counts until enabling says.
    if (sequence.isEmpty() || !itemTaking(*this, sequence, true))
        return false;
    updateEnabling();
    // Enabling may have changed the tree: look again.
    MenuItem* item = itemForKeyEquivalent(sequence);
    if (!item || !item->Enabled())
        return false;
    for (MenuItem* menu = item->Parent(); menu && menu != this; menu = menu->Parent()) {
        if (!menu->Enabled())
            return false;
    }
    dispatchMenuCommand(*item);
    return true;
}

void MenuBar::menuAboutToShow(MenuItem& menu)
{
    updateEnabling();
    if (m_windowsMenu.lock().get() == &menu)
        listWindows(menu);
}

void MenuBar::itemChosen(MenuItem& item)
{
    dispatchMenuCommand(item);
}

void MenuBar::setWindowsMenu(MenuItem* menu)
{
    m_windowsMenu = menu ? menu->weak_from_this() : std::weak_ptr<MenuItem>();
    if (menu)
        menu->menu();
}

MenuItem* MenuBar::windowsMenu() const
{
    return m_windowsMenu.lock().get();
}

void MenuBar::setWindowListProvider(WindowListProvider provider)
{
    windowListProvider() = std::move(provider);
}

void MenuBar::listWindows(MenuItem& menu)
{
    QMenu* native = menu.menu();
    for (QAction* action : std::as_const(m_windowActions)) {
        native->removeAction(action);
        delete action;
    }
    m_windowActions.clear();

    QList<WindowListEntry> entries;
    if (windowListProvider()) {
        entries = windowListProvider()();
    } else {
        QList<QWidget*> windows;
        for (QMenuBar* view : views()) {
            QWidget* window = view->window();
            if (window && window->isVisible() && !windows.contains(window))
                windows.append(window);
        }
        if (QWidget* active = QApplication::activeWindow(); active && windows.removeOne(active))
            windows.prepend(active);
        for (QWidget* window : std::as_const(windows)) {
            QPointer<QWidget> guarded = window;
            entries.append({window->windowTitle(), window == QApplication::activeWindow(), [guarded] {
                                if (guarded) {
                                    guarded->raise();
                                    guarded->activateWindow();
                                }
                            }});
        }
    }
    if (entries.isEmpty())
        return;
    const QList<QAction*> own = native->actions();
    if (!own.isEmpty() && !own.last()->isSeparator()) {
        auto* separator = new QAction;
        separator->setSeparator(true);
        native->addAction(separator);
        m_windowActions.append(separator);
    }
    for (const WindowListEntry& entry : std::as_const(entries)) {
        auto* action = new QAction(entry.title);
        action->setCheckable(entry.current);
        action->setChecked(entry.current);
        const std::function<void()> activate = entry.activate;
        QObject::connect(action, &QAction::triggered, action, [activate] {
            if (activate)
                MenuItem::runGuarded(activate);
        });
        native->addAction(action);
        m_windowActions.append(action);
    }
}

} // namespace kx::ui
