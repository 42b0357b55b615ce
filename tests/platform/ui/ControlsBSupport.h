// Shared pieces of the choice, value and panel control tests: a window that
// holds the controls, a log of the events they raise, and a scripted menu
// popper that picks a row by its text.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/windows/Window.h"
#include "tests/support/GuiFixture.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

#include <memory>

namespace kxtest {

class ControlsBTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(100, 100, 500, 400);
    }
    void TearDown() override
    {
        kx::ui::ContextualMenu::setPopper(nullptr);
        window.reset();
        GuiTest::TearDown();
    }

public:
    template <typename T>
    T* add(std::unique_ptr<T> control, int left = 10, int top = 10, int width = 150, int height = 22)
    {
        control->setFrame(left, top, width, height);
        return window->addControl(std::move(control));
    }

    // Records "<name>" (or "<name>:<argument>") for each event raised.
    template <typename Slot>
    void record(Slot& slot, const QString& name)
    {
        slot.attach([this, name](auto&, auto... args) {
            QString entry = name;
            ((entry += QLatin1Char(':') + QString::number(args)), ...);
            events << entry;
        });
    }

    // A popper that picks the visible row with that text ("" dismisses) and
    // keeps what the menu offered.
    void pickFromMenu(const QString& text)
    {
        kx::ui::ContextualMenu::setPopper([this, text](QMenu* menu, const QPoint&, QAction* at) -> QAction* {
            ++menusShown;
            offered.clear();
            disabled.clear();
            positioning = at ? at->text() : QString();
            QAction* picked = nullptr;
            for (QAction* action : menu->actions()) {
                if (!action->isVisible())
                    continue;
                offered << (action->isSeparator() ? QStringLiteral("-") : action->text());
                if (!action->isEnabled())
                    disabled << action->text();
                if (!text.isEmpty() && action->text() == text && action->isEnabled())
                    picked = action;
            }
            return picked;
        });
    }

    std::shared_ptr<kx::ui::Window> window;
    QStringList events;
    int menusShown = 0;
    QStringList offered;
    QStringList disabled;
    QString positioning;
};

} // namespace kxtest
