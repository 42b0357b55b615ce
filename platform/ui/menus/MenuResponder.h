// The objects a menu command may go to, in the order it goes to them: the
// focused control, the frontmost window, the application. Each answers
// whether it handles a menu item of a given name (which is what enables an
// automatic item), carries out the command (true when it did, false to let
// the next one try) and takes part in enabling before a menu shows.
//
// Windows, controls and the application implement MenuResponder; most do it
// with a MenuHandlers table filled by item name. The current chain comes from
// a provider that the application sets (the focused control and its window
// when that is the frontmost, else the frontmost window, then the
// application); without one it is the focus widget and its ancestors that
// were bound to a responder, then the application's.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace kx::ui {

class MenuItem;

class MenuResponder {
public:
    virtual ~MenuResponder();
    // Names are compared without regard to letter case.
    virtual bool handlesMenu(const QString& name) const = 0;
    // Carries out the chosen item; false lets the next responder try.
    virtual bool menuAction(MenuItem& item) = 0;
    // Runs before a menu shows or a key equivalent is matched; enables the
    // items it can act on now and may change captions and visibility.
    virtual void enableMenuItems() {}
};

// Menu handlers registered by item name, names compared without letter case.
class MenuHandlers {
public:
    using Handler = std::function<bool(MenuItem& item)>;
    // Replaces a handler already registered under that name.
    void add(const QString& name, Handler handler);
    void remove(const QString& name);
    bool handles(const QString& name) const;
    // The handler's answer; false when there is none.
    bool invoke(MenuItem& item) const;

private:
    QHash<QString, Handler> m_handlers; // by case-folded name
};

class MenuResponderChain {
public:
    using Provider = std::function<QList<MenuResponder*>()>;
    // Replaces how the chain is found (empty: the default below).
    static void setProvider(Provider provider);
    // The responders now, focused control first, application last.
    static QList<MenuResponder*> current();

    // For the default chain: the responder a widget stands for, until the
    // widget is destroyed or the binding is removed (nullptr).
    static void bind(QWidget* widget, MenuResponder* responder);
    // The responders bound to the widget and its ancestors, nearest first.
    static QList<MenuResponder*> boundTo(const QWidget* widget);
    static void setApplicationResponder(MenuResponder* responder);
    static MenuResponder* applicationResponder();
};

// Menu item names are matched without regard to letter case.
bool sameMenuName(const QString& a, const QString& b);

} // namespace kx::ui
