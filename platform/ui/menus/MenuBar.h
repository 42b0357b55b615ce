// The program's menu bar model: a menu item whose children are the top-level
// menus. Linux has no global bar, so every document-kind window shows its own
// QMenuBar view of the one model (MenuHost.h attaches it); the views share
// the model's QActions and QMenus, so a caption or state set once shows in
// every window. Items of the application-menu, preferences and quit kinds
// leave the menu they were built in for a first, application menu.
//
// Enabling (before any of its menus shows and before a key equivalent is
// matched): an automatic item is enabled when a handler of its name exists
// (its own Action, or a responder of the current chain); every other item
// starts disabled. One shown only where handled (OnlyWhereHandled) is shown
// exactly when a handler of its name exists: an automatic one is then
// enabled, any other is left for the responders to enable; then each item's EnableMenu runs, then the responders'
// enableMenuItems, focused control first, application last, which may
// enable items and change captions and visibility.
#pragma once

#include "platform/ui/menus/MenuItem.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QMenuBar;
class QWidget;

namespace kx::ui {

class NativeMenu;

// One entry of the windows menu's list of open windows.
struct WindowListEntry {
    QString title;
    bool current = false;             // the frontmost window, shown checked
    std::function<void()> activate;   // brings the window to the front
};

class MenuBar : public MenuItem {
public:
    MenuBar();
    ~MenuBar() override;

    static std::shared_ptr<MenuBar> create();

    // A new QMenuBar view of the model, for a window to show.
    QMenuBar* createView(QWidget* parent = nullptr);
    QList<QMenuBar*> views() const;
    // The first menu of every view; holds the items of the three special
    // kinds and is left out of the views while it has none.
    QMenu* applicationMenu() const;
    void setApplicationMenuTitle(const QString& title);

    // The enabling rule, as above.
    void updateEnabling();
    // The item, in this bar and visible (its menus too), whose key
    // equivalent is the sequence; hidden alternates count. Nullptr if none.
    MenuItem* itemForKeyEquivalent(const QKeySequence& sequence);
    // Enables, then dispatches the item the keys name when it is enabled.
    // False when no enabled item has that key equivalent.
    bool performKeyEquivalent(const QKeySequence& sequence);

    // The menu that lists the open windows after its own items.
    void setWindowsMenu(MenuItem* menu);
    MenuItem* windowsMenu() const;
    using WindowListProvider = std::function<QList<WindowListEntry>()>;
    // Front to back. Empty: the windows that show this bar, the active first.
    static void setWindowListProvider(WindowListProvider provider);

protected:
    bool showsInParentMenu(const MenuItem& child) const override;
    void treeChanged() override;
    void menuAboutToShow(MenuItem& menu) override;
    void itemChosen(MenuItem& item) override;

private:
    void rebuildApplicationMenu();
    void rebuildViews();
    void listWindows(MenuItem& menu);

    NativeMenu* m_applicationMenu;
    QList<QPointer<QMenuBar>> m_views;
    std::weak_ptr<MenuItem> m_windowsMenu;
    QList<QAction*> m_windowActions;
    bool m_enabling = false;
};

} // namespace kx::ui
