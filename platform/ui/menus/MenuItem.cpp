/*
 * Keeps a tree of menu items in step with the native Qt objects that show it. Each item owns one
 * QAction for its whole life and gains a native menu with its first child or the first call of
 * menu(). Setters write through to the action, while changes of structure rebuild the affected
 * menus and then tell the root. User input travels the other way: a Qt signal runs guarded, ends
 * in a hook of the root, and a menu bar there passes a chosen item to dispatchMenuCommand.
 */
#include "platform/ui/menus/MenuItem.h"

#include "platform/foundation/Class.h"
#include "platform/ui/menus/KeyboardShortcut.h"
#include "platform/ui/menus/MenuResponder.h"
#include "platform/ui/menus/NativeMenu.h"

#include <QAction>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>

#include <algorithm>

namespace kx::ui {

namespace {

// Never destroyed: items that live until the program's end (the one menu bar)
// leave it from their destructors after every other static is gone.
QHash<const QAction*, MenuItem*>& itemsByAction()
{
    static auto* items = new QHash<const QAction*, MenuItem*>();
    return *items;
}

MenuItem::ExceptionHandler& exceptionHandler()
{
    static MenuItem::ExceptionHandler handler;
    return handler;
}

MenuItem::ModifierSource& modifierSource()
{
    static MenuItem::ModifierSource source;
    return source;
}

const kx::ns::Class* menuItemClass()
{
    static const kx::ns::Class* cls = kx::ns::Class::registerClass(QStringLiteral("NSMenuItem"), kx::ns::Class::NSObject());
    return cls;
}

const kx::ns::Class* menuClass()
{
    static const kx::ns::Class* cls = kx::ns::Class::registerClass(QStringLiteral("NSMenu"), kx::ns::Class::NSObject());
    return cls;
}

} // namespace

MenuItem::MenuItem(const QString& text, const kx::Variant& tag) : m_text(text), m_tag(tag), m_action(new QAction)
{
    itemsByAction().insert(m_action, this);
    kx::ns::NativeHandles::add(handle(), menuItemClass());
    // The action is also the context object, so the connection ends with it and the lambda cannot
    // run on a destroyed item.
    QObject::connect(m_action, &QAction::triggered, m_action, [this] { runGuarded([this] { chosen(); }); });
    updateActionText();
}

MenuItem::~MenuItem()
{
    // Children are shared and may outlive this item, so their bare parent pointers must be cleared
    // here.
    for (const std::shared_ptr<MenuItem>& child : std::as_const(m_children))
        child->m_parent = nullptr;
    if (m_menu) {
        m_action->setMenu(static_cast<QMenu*>(nullptr));
        // Each handle leaves the registry before its object is deleted, because the lookups by
        // handle cast the address back to a pointer.
        kx::ns::NativeHandles::remove(menuHandle());
        m_menu->forgetOwner();
        delete m_menu;
    }
    kx::ns::NativeHandles::remove(handle());
    itemsByAction().remove(m_action);
    delete m_action;
}

std::shared_ptr<MenuItem> MenuItem::create(const QString& text, const kx::Variant& tag)
{
    return std::make_shared<MenuItem>(text, tag);
}

bool MenuItem::Event_Action()
{
    return Action.raise(*this);
}

void MenuItem::Event_EnableMenu()
{
    EnableMenu.raise(*this);
}

void MenuItem::setText(const QString& text)
{
    const bool wasSeparator = isSeparator();
    m_text = text;
    updateActionText();
    if (wasSeparator != isSeparator() && m_parent)
        m_parent->applyVisibility();
}

void MenuItem::setKeyboardShortcut(const QString& text)
{
    m_shortcutText = text;
    m_keySequence = KeyboardShortcut::toKeySequence(text);
    updateActionText();
}

void MenuItem::updateActionText()
{
    m_action->setSeparator(isSeparator());
    // The key equivalent is shown, not registered with Qt: the bar matches
    // keys itself so that enabling runs first and hidden alternates work.
    QString text = m_text;
    // The menu draws what follows a tab in its shortcut column: "Save" with the sequence Ctrl+S
    // becomes "Save", a tab, then "Ctrl+S".
    if (!m_keySequence.isEmpty())
        text += QLatin1Char('\t') + m_keySequence.toString(QKeySequence::NativeText);
    // A separator's "-" is no title: the style would draw it beside the line.
    m_action->setText(isSeparator() ? QString() : text);
    if (m_menu)
        m_menu->setTitle(m_text);
}

void MenuItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_action->setEnabled(enabled);
}

void MenuItem::setVisible(bool visible)
{
    m_visible = visible;
    // m_visible is only the wish. What shows also depends on the alternates among the siblings, so
    // the parent works it out; an item without a parent has none to consider.
    if (m_parent)
        m_parent->applyVisibility();
    else
        m_action->setVisible(visible);
}

void MenuItem::setChecked(bool checked)
{
    m_checked = checked;
    // An unchecked item is not checkable at all, which leaves the style no empty check box to
    // draw.
    m_action->setCheckable(checked);
    m_action->setChecked(checked);
}

void MenuItem::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    // The kind can decide whether the item stays in its parent's own menu, so that menu is rebuilt
    // and the root told, just as for a change of children.
    if (m_parent)
        m_parent->childrenChanged();
}

MenuItem* MenuItem::Item(int index) const
{
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children.at(index).get();
}

MenuItem* MenuItem::Child(const QString& name) const
{
    // Unnamed items (separators, most contextual entries) are found by no name.
    if (name.isEmpty())
        return nullptr;
    for (const std::shared_ptr<MenuItem>& child : m_children) {
        if (sameMenuName(child->m_name, name))
            return child.get();
    }
    return nullptr;
}

MenuItem* MenuItem::findByName(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const std::shared_ptr<MenuItem>& child : m_children) {
        if (sameMenuName(child->m_name, name))
            return child.get();
        // A child's subtree is searched before the next sibling: if the first child holds a "Copy"
        // and the second child is itself named "Copy", the nested one is returned.
        if (MenuItem* found = child->findByName(name))
            return found;
    }
    return nullptr;
}

int MenuItem::indexOf(const MenuItem* child) const
{
    for (int i = 0; i < m_children.size(); ++i) {
        if (m_children.at(i).get() == child)
            return i;
    }
    return -1;
}

MenuItem* MenuItem::append(std::shared_ptr<MenuItem> child)
{
    return insert(Count(), std::move(child));
}

MenuItem* MenuItem::append(const QString& text, const kx::Variant& tag)
{
    return append(create(text, tag));
}

MenuItem* MenuItem::insert(int index, std::shared_ptr<MenuItem> child)
{
    if (!child)
        return nullptr;
    // An item inside the child's own subtree (or the child itself) cannot
    // become its parent: that would make the tree a loop.
    for (const MenuItem* p = this; p; p = p->m_parent) {
        if (p == child.get())
            return nullptr;
    }
    if (child->m_parent)
        child->m_parent->remove(child.get());
    // The index counts positions after the child has left its old place. Appending A to its own
    // parent holding A, B, C asks for 3; the removal leaves two items, 3 is clamped to 2, and the
    // order becomes B, C, A.
    index = std::clamp(index, 0, Count());
    child->m_parent = this;
    m_children.insert(index, child);
    // Needs the new parent already set, because the rebuild asks the new root which items to show.
    child->resyncTree();
    childrenChanged();
    return child.get();
}

std::shared_ptr<MenuItem> MenuItem::remove(int index)
{
    if (index < 0 || index >= m_children.size())
        return nullptr;
    std::shared_ptr<MenuItem> child = m_children.takeAt(index);
    child->m_parent = nullptr;
    // Outside a parent the alternate rule no longer applies, so the action goes back to the item's
    // own setting.
    child->m_action->setVisible(child->m_visible);
    child->resyncTree();
    childrenChanged();
    return child;
}

std::shared_ptr<MenuItem> MenuItem::remove(MenuItem* child)
{
    // A pointer that is no child, null included, has index -1, which the overload above answers
    // with nullptr.
    return remove(indexOf(child));
}

void MenuItem::Close()
{
    // If the parent held the last reference, the item is destroyed at the end of this statement,
    // so nothing may touch a member after it.
    if (m_parent)
        m_parent->remove(this);
}

MenuItem* MenuItem::root()
{
    // A detached item is its own root, so code that calls hooks through root() needs no check for
    // a missing tree.
    MenuItem* item = this;
    while (item->m_parent)
        item = item->m_parent;
    return item;
}

void MenuItem::copySettingsTo(MenuItem& other) const
{
    other.m_name = m_name;
    other.setText(m_text);
    other.setKeyboardShortcut(m_shortcutText);
    other.m_autoEnable = m_autoEnable;
    other.setEnabled(m_enabled);
    other.setChecked(m_checked);
    other.m_tag = m_tag;
    // Assigned directly, which rebuilds no parent's menu; clone calls this before the copy has a
    // parent.
    other.m_kind = m_kind;
    other.setTitleFont(m_titleFont);
    other.setTitleColor(m_titleColor);
    other.setImage(m_image);
    other.setToolTip(m_toolTip);
    other.m_alternate = m_alternate;
    other.setVisible(m_visible);
}

std::shared_ptr<MenuItem> MenuItem::clone() const
{
    // This makes a plain MenuItem whatever the class of the source, so the copy of a menu bar has
    // only the base hooks.
    std::shared_ptr<MenuItem> copy = create();
    copySettingsTo(*copy);
    for (const std::shared_ptr<MenuItem>& child : m_children)
        copy->append(child->clone());
    return copy;
}

void MenuItem::setTitleFont(const QFont& font)
{
    m_titleFont = font;
    m_action->setFont(font);
}

void MenuItem::setTitleColor(const QColor& color)
{
    m_titleColor = color;
    // The menu paints the colour; tell it to repaint.
    if (m_parent && m_parent->m_menu)
        m_parent->m_menu->update();
}

void MenuItem::setImage(const QIcon& image)
{
    m_image = image;
    m_action->setIcon(image);
}

void MenuItem::setImage(const QImage& image)
{
    setImage(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

void MenuItem::setToolTip(const QString& text)
{
    m_toolTip = text;
    m_action->setToolTip(text);
}

void MenuItem::setAlternate(bool alternate)
{
    m_alternate = alternate;
    if (m_parent)
        m_parent->applyVisibility();
}

kx::ns::Handle MenuItem::handle() const
{
    return kx::ns::Handle(reinterpret_cast<quintptr>(m_action));
}

QMenu* MenuItem::menu()
{
    if (!m_menu) {
        // The pointer must be set before the handle is registered and the menu filled, as both
        // steps read it. Children added earlier are picked up by syncMenu.
        m_menu = new NativeMenu(this);
        m_menu->setTitle(m_text);
        kx::ns::NativeHandles::add(menuHandle(), menuClass());
        QObject::connect(m_menu, &QMenu::aboutToShow, m_menu, [this] { runGuarded([this] { aboutToShowMenu(); }); });
        m_action->setMenu(static_cast<QMenu*>(m_menu));
        syncMenu();
    }
    return m_menu;
}

kx::ns::Handle MenuItem::menuHandle() const
{
    // Converted to QMenu first because fromMenuHandle casts the number back to QMenu, and a base
    // class pointer may differ from the derived one.
    return kx::ns::Handle(reinterpret_cast<quintptr>(static_cast<QMenu*>(m_menu)));
}

MenuItem* MenuItem::fromAction(const QAction* action)
{
    // The address is only looked up, not dereferenced; an action that belongs to no item gives
    // nullptr.
    return action ? itemsByAction().value(action) : nullptr;
}

MenuItem* MenuItem::fromHandle(kx::ns::Handle handle)
{
    // Only a live handle is dereferenced.
    if (kx::ns::NativeHandles::classOf(handle) != menuItemClass())
        return nullptr;
    return fromAction(reinterpret_cast<const QAction*>(quintptr(handle)));
}

MenuItem* MenuItem::fromMenu(const QMenu* menu)
{
    // A menu of another class, or null, fails the cast and so has no item.
    const auto* native = qobject_cast<const NativeMenu*>(menu);
    return native ? native->owner() : nullptr;
}

MenuItem* MenuItem::fromMenuHandle(kx::ns::Handle handle)
{
    if (kx::ns::NativeHandles::classOf(handle) != menuClass())
        return nullptr;
    return fromMenu(reinterpret_cast<const QMenu*>(quintptr(handle)));
}

void MenuItem::setModifierSource(ModifierSource source)
{
    modifierSource() = std::move(source);
}

Qt::KeyboardModifiers MenuItem::currentModifiers()
{
    if (modifierSource())
        return modifierSource()();
    return QGuiApplication::queryKeyboardModifiers();
}

void MenuItem::setExceptionHandler(ExceptionHandler handler)
{
    exceptionHandler() = std::move(handler);
}

void MenuItem::runGuarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        if (exceptionHandler()) {
            exceptionHandler()(std::current_exception());
            return;
        }
        try {
            // Rethrows the exception being handled so that the catch clauses can sort it by type
            // for the log.
            throw;
        } catch (const kx::RuntimeException& e) {
            qWarning("menu handler raised %s: %s", qPrintable(e.className()), qPrintable(e.message()));
        } catch (const std::exception& e) {
            qWarning("menu handler raised: %s", e.what());
        } catch (...) {
            qWarning("menu handler raised an unknown exception");
        }
    }
}

void MenuItem::showAlternates(bool optionDown)
{
    if (m_optionDown == optionDown)
        return;
    // The state belongs to this one menu and affects its direct children; each submenu has its
    // own.
    m_optionDown = optionDown;
    applyVisibility();
}

bool MenuItem::showsInParentMenu(const MenuItem&) const
{
    return true;
}

void MenuItem::menuAboutToShow(MenuItem&)
{
}

void MenuItem::itemChosen(MenuItem&)
{
}

void MenuItem::childrenChanged()
{
    if (m_menu)
        syncMenu();
    else
        applyVisibility();
    // Submenus appear on first child.
    if (!m_children.isEmpty())
        menu();
    // Comes last, so that the root sees native menus that already match the children. A menu made
    // for a first child stays when the last one leaves.
    root()->treeChanged();
}

void MenuItem::resyncTree()
{
    // The whole subtree is redone because the root decides what each menu shows. A Quit item sits
    // in its own menu under a plain root, but leaves it once the tree is inserted below a menu
    // bar.
    syncMenu();
    for (const std::shared_ptr<MenuItem>& child : std::as_const(m_children))
        child->resyncTree();
}

void MenuItem::syncMenu()
{
    if (!m_menu)
        return;
    MenuItem* top = root();
    // Rebuilt whole: the order follows the children, and what a menu bar
    // adds after them (the window list) is added again when it shows.
    const QList<QAction*> shown = m_menu->actions();
    // This only unlinks the actions. They still belong to their items, or to the menu bar in the
    // case of its window list.
    for (QAction* action : shown)
        m_menu->removeAction(action);
    for (const std::shared_ptr<MenuItem>& child : std::as_const(m_children)) {
        if (top->showsInParentMenu(*child))
            m_menu->addAction(child->m_action);
    }
    applyVisibility();
}

void MenuItem::applyVisibility()
{
    // An alternate stands in for the nearest item above it that is not an
    // alternate; while Option is up only that item shows, while it is down
    // only the alternate.
    for (int i = 0; i < m_children.size(); ++i) {
        MenuItem& child = *m_children.at(i);
        bool shown = child.m_visible;
        // An alternate in first place has nothing to stand in for and simply follows its own
        // setting.
        if (child.m_alternate && i > 0)
            shown = shown && m_optionDown;
        else if (!child.m_alternate && m_optionDown) {
            // Take "Close", its alternate "Close All", then "Minimize". With Option down, "Close"
            // finds a visible alternate and hides, "Close All" shows, and "Minimize" has no
            // alternate after it and stays. An alternate that is itself set invisible displaces
            // nothing.
            for (int j = i + 1; j < m_children.size() && m_children.at(j)->m_alternate; ++j) {
                if (m_children.at(j)->m_visible) {
                    shown = false;
                    break;
                }
            }
        }
        // Only the native action changes. m_visible stays as set, which lets the key search still
        // find an alternate that is hidden here.
        child.m_action->setVisible(shown);
    }
}

void MenuItem::aboutToShowMenu()
{
    // Locking the weak pointer gives null for an item no shared_ptr owns, where shared_from_this
    // would throw.
    std::shared_ptr<MenuItem> keep = weak_from_this().lock();
    root()->menuAboutToShow(*this);
    // Done after the root's hook, whose handlers may add, remove or hide items, so the swap works
    // on the final children.
    showAlternates(currentModifiers().testFlag(Qt::AltModifier));
}

void MenuItem::chosen()
{
    // Qt flips a checkable action on its own; the item's state decides.
    m_action->setChecked(m_checked);
    std::shared_ptr<MenuItem> keep = weak_from_this().lock();
    // The base hook does nothing, so choosing an item has an effect beyond this point only where
    // the root overrides it.
    root()->itemChosen(*this);
}

bool dispatchMenuCommand(MenuItem& item)
{
    // Keep the item alive while handlers run: one may close it.
    std::shared_ptr<MenuItem> keep = item.weak_from_this().lock();
    if (item.Event_Action())
        return true;
    const QString name = item.Name();
    // The chain is read after the item's own Action has declined, so it reflects any change that
    // handler made. A responder that handles the name but answers false passes the command on to
    // the next.
    for (MenuResponder* responder : MenuResponderChain::current()) {
        if (responder->handlesMenu(name) && responder->menuAction(item))
            return true;
    }
    return false;
}

} // namespace kx::ui
