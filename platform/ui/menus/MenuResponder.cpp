#include "platform/ui/menus/MenuResponder.h"

#include "platform/ui/menus/MenuItem.h"

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace kx::ui {

namespace {

struct ChainState {
    MenuResponderChain::Provider provider;
    QHash<const QWidget*, MenuResponder*> bound;
    MenuResponder* application = nullptr;
};

ChainState& state()
{
    static ChainState s;
    return s;
}

QString key(const QString& name)
{
    return name.toCaseFolded();
}

} // namespace

MenuResponder::~MenuResponder()
{
    // A destroyed responder must never be offered a command.
    ChainState& s = state();
    if (s.application == this)
        s.application = nullptr;
    for (auto it = s.bound.begin(); it != s.bound.end();) {
        if (it.value() == this)
            it = s.bound.erase(it);
        else
            ++it;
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
    if (s.provider)
        return s.provider();
    QWidget* widget = QApplication::focusWidget();
    if (!widget)
        widget = QApplication::activeWindow();
    QList<MenuResponder*> chain = boundTo(widget);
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
    if (!responder) {
        s.bound.remove(widget);
        return;
    }
    const bool known = s.bound.contains(widget);
    s.bound.insert(widget, responder);
    if (!known)
        QObject::connect(widget, &QObject::destroyed, [widget] { state().bound.remove(widget); });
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
