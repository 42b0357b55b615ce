/*
 * Decides which responders a menu command is offered to and keeps the tables behind that choice.
 * The bindings, the provider and the application responder live in one function-local ChainState,
 * which the static MenuResponderChain methods read and change. Raw pointers are kept on both
 * sides, so the end of either a widget or a responder has to clear its entries. MenuHandlers
 * stands apart from that state and maps case-folded names to functions.
 */
#include "platform/ui/menus/MenuResponder.h"

#include "platform/ui/menus/MenuItem.h"

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace kx::ui {

namespace {

struct ChainState {
    MenuResponderChain::Provider provider;
    QHash<const QWidget*, MenuResponder*> bound;
    // The same bindings by responder, so a responder's end forgets its own
    // widgets without walking every binding of the program.
    QHash<const MenuResponder*, QSet<const QWidget*>> widgetsOf;
    MenuResponder* application = nullptr;

    void unbind(const QWidget* widget)
    {
        const auto found = bound.constFind(widget);
        if (found == bound.constEnd())
            return;
        // The reverse entry goes first because found is still needed to name the responder; a set
        // left empty is dropped, so widgetsOf holds just responders with bindings.
        const auto owner = widgetsOf.find(found.value());
        if (owner != widgetsOf.end()) {
            owner->remove(widget);
            if (owner->isEmpty())
                widgetsOf.erase(owner);
        }
        bound.erase(found);
    }
};

ChainState& state()
{
    static ChainState s;
    return s;
}

QString key(const QString& name)
{
    // Case folding makes "Save" and "SAVE" one key, so adding the second replaces the first.
    return name.toCaseFolded();
}

} // namespace

MenuResponder::~MenuResponder()
{
    // A destroyed responder must never be offered a command.
    ChainState& s = state();
    if (s.application == this)
        s.application = nullptr;
    const QSet<const QWidget*> widgets = s.widgetsOf.take(this);
    for (const QWidget* widget : widgets) {
        if (s.bound.value(widget) == this)
            s.bound.remove(widget);
    }
}

void MenuHandlers::add(const QString& name, Handler handler)
{
    m_handlers.insert(key(name), std::move(handler));
}

void MenuHandlers::remove(const QString& name)
{
    m_handlers.remove(key(name));
}

bool MenuHandlers::handles(const QString& name) const
{
    return !name.isEmpty() && m_handlers.contains(key(name));
}

bool MenuHandlers::invoke(MenuItem& item) const
{
    const auto it = m_handlers.constFind(key(item.Name()));
    if (it == m_handlers.constEnd() || !it.value())
        return false;
    // A copy, so the handler may remove itself while it runs.
    const Handler handler = it.value();
    return handler(item);
}

void MenuResponderChain::setProvider(Provider provider)
{
    state().provider = std::move(provider);
}

QList<MenuResponder*> MenuResponderChain::current()
{
    ChainState& s = state();
    // A provider replaces the default entirely: neither bindings nor the application responder are
    // added to its list.
    if (s.provider)
        return s.provider();
    QWidget* widget = QApplication::focusWidget();
    if (!widget)
        widget = QApplication::activeWindow();
    QList<MenuResponder*> chain = boundTo(widget);
    // The application's responder may also be bound to a widget; it then keeps that nearer place
    // and is not listed twice.
    if (s.application && !chain.contains(s.application))
        chain.append(s.application);
    return chain;
}

QList<MenuResponder*> MenuResponderChain::boundTo(const QWidget* widget)
{
    const ChainState& s = state();
    QList<MenuResponder*> chain;
    for (; widget; widget = widget->parentWidget()) {
        if (MenuResponder* responder = s.bound.value(widget); responder && !chain.contains(responder))
            chain.append(responder);
    }
    return chain;
}

void MenuResponderChain::bind(QWidget* widget, MenuResponder* responder)
{
    if (!widget)
        return;
    ChainState& s = state();
    const bool known = s.bound.contains(widget);
    s.unbind(widget);
    if (!responder)
        return;
    s.bound.insert(widget, responder);
    s.widgetsOf[responder].insert(widget);
    // The signal comes while the widget is being torn down, so the pointer serves purely as a hash
    // key. Rebinding a widget that is still bound keeps the connection it has.
    if (!known)
        QObject::connect(widget, &QObject::destroyed, [widget] { state().unbind(widget); });
}

void MenuResponderChain::setApplicationResponder(MenuResponder* responder)
{
    state().application = responder;
}

MenuResponder* MenuResponderChain::applicationResponder()
{
    return state().application;
}

bool sameMenuName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace kx::ui
