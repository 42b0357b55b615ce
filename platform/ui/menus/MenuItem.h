// A menu item of the framework: a node of a menu tree (a menu bar, its menus,
// their items and submenus, or the base of a contextual menu) over one
// QAction, the native item, and for an item with children a QMenu, the
// native submenu. The QAction's address is the item's native handle, kept
// live under the class "NSMenuItem" (the submenu under "NSMenu"), so code
// that holds a bare handle finds the item again.
//
// Items are shared: a parent holds its children, and code may keep an item
// it took from the tree; closing an item only takes it out of its parent.
// Events: Action (the item was chosen; true when handled) and EnableMenu
// (the menus are being enabled), both attachable and detachable at run time.
#pragma once

#include "platform/core/Variant.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Event.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QAction;
class QImage;
class QMenu;

namespace kx::ui {

class NativeMenu;

class MenuItem : public EventSource, public std::enable_shared_from_this<MenuItem> {
public:
    // Where a menu bar shows the item: in its own menu, or (the last three)
    // in the application menu.
    enum class Kind { Plain, ApplicationMenu, Preferences, Quit };

    explicit MenuItem(const QString& text = {}, const kx::Variant& tag = {});
    ~MenuItem() override;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    static std::shared_ptr<MenuItem> create(const QString& text = {}, const kx::Variant& tag = {});

    Event<bool(MenuItem&)> Action{this, "Action"};
    Event<void(MenuItem&)> EnableMenu{this, "EnableMenu"};
    // The item was chosen: raises Action. Overrides handle it themselves.
    virtual bool Event_Action();
    virtual void Event_EnableMenu();

    QString Name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // The caption; "-" makes a separator. An ampersand marks a mnemonic and
    // "&&" shows one ampersand.
    QString Text() const { return m_text; }
    void setText(const QString& text);
    bool isSeparator() const { return m_text == QStringLiteral("-"); }
    // The key equivalent as set, in either notation (see KeyboardShortcut).
    QString KeyboardShortcut() const { return m_shortcutText; }
    void setKeyboardShortcut(const QString& text);
    QKeySequence keySequence() const { return m_keySequence; }

    bool AutoEnable() const { return m_autoEnable; }
    void setAutoEnable(bool on) { m_autoEnable = on; }
    // Shown only while something answers it: the bar's enabling makes an
    // automatic item of this kind visible exactly when it enables it (a
    // command of one tool window, out of sight in every other window).
    bool OnlyWhereHandled() const { return m_onlyWhereHandled; }
    void setOnlyWhereHandled(bool on) { m_onlyWhereHandled = on; }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    bool Checked() const { return m_checked; }
    void setChecked(bool checked);
    kx::Variant Tag() const { return m_tag; }
    void setTag(const kx::Variant& tag) { m_tag = tag; }
    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

    // Children, 0 first. Item and Child answer nullptr when there is none;
    // Child matches names without regard to letter case.
    MenuItem* Parent() const { return m_parent; }
    int Count() const { return int(m_children.size()); }
    MenuItem* Item(int index) const;
    MenuItem* Child(const QString& name) const;
    // The first item of that name anywhere below this one, depth first.
    MenuItem* findByName(const QString& name) const;
    int indexOf(const MenuItem* child) const;
    // Appending or inserting an item that has a parent moves it here.
    MenuItem* append(std::shared_ptr<MenuItem> child);
    MenuItem* append(const QString& text, const kx::Variant& tag = {});
    MenuItem* insert(int index, std::shared_ptr<MenuItem> child);
    // Takes the child out; the caller may keep it. Nullptr for a bad index.
    std::shared_ptr<MenuItem> remove(int index);
    std::shared_ptr<MenuItem> remove(MenuItem* child);
    // Takes this item out of its parent's menu.
    void Close();
    // The topmost item of the tree this item is in.
    MenuItem* root();

    // A copy of the item and its children, without the handlers: a copy of a
    // bar's command reaches the same responders by its name.
    std::shared_ptr<MenuItem> clone() const;

    // What the native item is told (title font and colour, image, tooltip,
    // alternate). An invalid colour or a default QFont is the menu's own.
    QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont& font);
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor& color);
    QIcon image() const { return m_image; }
    void setImage(const QIcon& image);
    void setImage(const QImage& image);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& text);
    // An alternate shows in place of the item above it while Option is down
    // in an open menu; hidden, its key equivalent still works.
    bool isAlternate() const { return m_alternate; }
    void setAlternate(bool alternate);

    QAction* action() const { return m_action; }
    kx::ns::Handle handle() const;
    // The native submenu, made on first use.
    QMenu* menu();
    kx::ns::Handle menuHandle() const;
    bool hasMenu() const { return m_menu != nullptr; }

    static MenuItem* fromAction(const QAction* action);
    // The item of a native item's handle ("NSMenuItem").
    static MenuItem* fromHandle(kx::ns::Handle handle);
    // The item whose submenu a native menu, or its handle ("NSMenu"), is.
    static MenuItem* fromMenu(const QMenu* menu);
    static MenuItem* fromMenuHandle(kx::ns::Handle handle);

    // Shows or hides the alternates of this item's menu for the Option key.
    void showAlternates(bool optionDown);
    bool showsAlternates() const { return m_optionDown; }

    // Where a menu that opens reads the modifier keys (the input state in the
    // program, a script in tests); empty: the keyboard's own state.
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;
    static void setModifierSource(ModifierSource source);
    static Qt::KeyboardModifiers currentModifiers();

    // Menu work started by the event loop (an item chosen, a menu opening, a
    // key equivalent) never throws through Qt: what its handlers throw goes
    // to this handler (the application's unhandled-exception event), or to
    // the log while there is none.
    using ExceptionHandler = std::function<void(std::exception_ptr)>;
    static void setExceptionHandler(ExceptionHandler handler);
    static void runGuarded(const std::function<void()>& work);

protected:
    // Hooks of the tree's root (a menu bar overrides them).
    // Whether a child shows in its parent's own menu.
    virtual bool showsInParentMenu(const MenuItem& child) const;
    // The tree's shape or an item's kind changed.
    virtual void treeChanged() {}
    // One of the tree's menus is about to show.
    virtual void menuAboutToShow(MenuItem& menu);
    // An item of the tree was chosen from a menu.
    virtual void itemChosen(MenuItem& item);

    // Rebuilds this item's native menu from its children.
    void syncMenu();
    // Copies the settings of this item (not its children) to another.
    void copySettingsTo(MenuItem& other) const;

private:
    friend class NativeMenu;
    friend class MenuBar;
    // Rebuilds the native menus of this item and everything below it (the
    // tree it is in, and so what its menus show, changed).
    void resyncTree();
    void updateActionText();
    void applyVisibility();
    void childrenChanged();
    void chosen();
    void aboutToShowMenu();

    QString m_name;
    QString m_text;
    QString m_shortcutText;
    QKeySequence m_keySequence;
    bool m_autoEnable = true;
    bool m_onlyWhereHandled = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_checked = false;
    kx::Variant m_tag;
    Kind m_kind = Kind::Plain;
    QFont m_titleFont;
    QColor m_titleColor;
    QIcon m_image;
    QString m_toolTip;
    bool m_alternate = false;
    bool m_optionDown = false;

    MenuItem* m_parent = nullptr;
    QList<std::shared_ptr<MenuItem>> m_children;
    QAction* m_action = nullptr;
    NativeMenu* m_menu = nullptr;
};

// Dispatches a chosen item: its own Action first, then each responder of the
// current chain that handles its name, until one answers true.
bool dispatchMenuCommand(MenuItem& item);

} // namespace kx::ui
