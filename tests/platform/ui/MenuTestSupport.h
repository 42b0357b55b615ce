// A responder chain of test doubles (focused control, window, application)
// and a small bar shaped like the program's, for the menu tests.
#pragma once

#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuResponder.h"
#include "tests/support/GuiFixture.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace kxtest {

// Records every question it is asked in a shared log as "label:what".
struct FakeResponder : kx::ui::MenuResponder {
    // Keeps a reference to the caller's list and not a copy, so several responders write to one
    // log and their relative order shows. The list must outlive the responder.
    FakeResponder(QString l, QStringList& shared) : label(std::move(l)), log(shared) {}

    // Leaves no entry in the log. Tests can therefore compare actions and enabling passes without
    // counting how often a name was looked up.
    bool handlesMenu(const QString& name) const override { return handlers.handles(name); }
    bool menuAction(kx::ui::MenuItem& item) override
    {
        // Logged before the handler runs and with the item's own spelling, so a handler registered
        // as "EDITCOPY" still appears as "window:EditCopy".
        log.append(label + QLatin1Char(':') + item.Name());
        return handlers.invoke(item);
    }
    void enableMenuItems() override
    {
        log.append(label + QStringLiteral(":enable"));
        // Calling an empty std::function throws, so a responder without a hook only logs the pass.
        if (enable)
            enable();
    }
    // A handler that records nothing more and answers the given value.
    void handle(const QString& name, bool answer)
    {
        handlers.add(name, [answer](kx::ui::MenuItem&) { return answer; });
    }

    QString label;
    QStringList& log;
    kx::ui::MenuHandlers handlers;
    std::function<void()> enable;
};

// Installs a scripted responder chain and a scripted modifier state in place of the real ones, and
// takes them away again after each test.
class MenuTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The chain is built at each call from the current flags, so a test can change windowFront
        // halfway and the next pass follows. The order of the appends is the order of asking.
        kx::ui::MenuResponderChain::setProvider([this] {
            QList<kx::ui::MenuResponder*> chain;
            if (controlFocused)
                chain.append(&control);
            if (windowFront)
                chain.append(&window);
            chain.append(&application);
            return chain;
        });
        kx::ui::MenuItem::setModifierSource([this] { return modifiers; });
    }
    void TearDown() override
    {
        // These settings are static and the lambdas point into this fixture or into a test's
        // locals, so they must be gone before those are destroyed. Setting an empty function
        // clears one.
        kx::ui::MenuResponderChain::setProvider({});
        kx::ui::MenuItem::setModifierSource({});
        kx::ui::MenuItem::setExceptionHandler({});
        kx::ui::MenuBar::setWindowListProvider({});
        kx::ui::ContextualMenu::setPopper({});
        GuiTest::TearDown();
    }

    // File (New, Save, Close, Close All as Close's alternate, Quit), Edit
    // (Copy, Preferences) and Help (a hidden logging item).
    std::shared_ptr<kx::ui::MenuBar> makeBar()
    {
        using kx::ui::MenuItem;
        auto bar = kx::ui::MenuBar::create();
        MenuItem* file = bar->append(QStringLiteral("&File"));
        file->setName(QStringLiteral("FileMenu"));
        addItem(file, "FileNew", "New", "Cmd+N", true);
        addItem(file, "FileSave", "Save", "Cmd+S", false);
        addItem(file, "FileClose", "Close", "Cmd+W", true);
        // Must come directly after Close, the item it replaces while Option is held.
        MenuItem* closeAll = addItem(file, "fileCloseAll", "Close All", "option-command-W", false);
        closeAll->setAlternate(true);
        file->append(QStringLiteral("-"));
        addItem(file, "FileQuit", "&Quit", "Cmd+Q", true)->setKind(MenuItem::Kind::Quit);
        MenuItem* edit = bar->append(QStringLiteral("&Edit"));
        edit->setName(QStringLiteral("EditMenu"));
        addItem(edit, "EditCopy", "&Copy", "Cmd+C", true);
        addItem(edit, "EditSelectAll", "Select &All", "Cmd+A", true);
        addItem(edit, "EditPreferences", "Preferences", "Cmd+,", true)->setKind(MenuItem::Kind::Preferences);
        MenuItem* help = bar->append(QStringLiteral("Help "));
        // The trailing space in the caption above is deliberate: a test checks that captions pass
        // through unchanged.
        help->setName(QStringLiteral("HelpMenu"));
        addItem(help, "HelpAbout", "About Kestrix", "", true)->setKind(MenuItem::Kind::ApplicationMenu);
        addItem(help, "HelpStartDetailedLogging", "Start Detailed Logging...", "Cmd+L", true)->setVisible(false);
        return bar;
    }

    // The returned pointer belongs to the menu. It lets callers chain one more setting, such as
    // the kind.
    static kx::ui::MenuItem* addItem(kx::ui::MenuItem* menu, const char* name, const char* text, const char* keys, bool autoEnable)
    {
        kx::ui::MenuItem* item = menu->append(QString::fromUtf8(text));
        item->setName(QString::fromUtf8(name));
        item->setKeyboardShortcut(QString::fromUtf8(keys));
        item->setAutoEnable(autoEnable);
        return item;
    }

    // Declared before the responders because members are initialised in order and each responder
    // binds a reference to this list.
    QStringList log;
    FakeResponder control{QStringLiteral("control"), log};
    FakeResponder window{QStringLiteral("window"), log};
    FakeResponder application{QStringLiteral("app"), log};
    bool controlFocused = true;
    bool windowFront = true;
    // Read through the modifier source, so assigning it stands in for keys held down without
    // sending any event.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

} // namespace kxtest
