/*
 * Drives contextual menus without waiting for a user: a scripted popper stands in for the step
 * that shows the menu and returns the entry to be chosen. The first test takes ContextualMenu::run
 * through its whole course of building, popping and handling the choice. The second calls popUp
 * and itemFor directly, for the entry to be placed, actions of other menus and alternates. The
 * popper is set through a static function, so each test installs its own before it pops anything.
 */
#include "platform/ui/menus/ContextualMenu.h"

#include "platform/ui/menus/MenuItem.h"
#include "tests/platform/ui/MenuTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using kx::ui::ContextualMenu;
using kx::ui::MenuItem;
using kxtest::MenuTest;

// A popper that picks the entry with the given caption (searching submenus),
// or dismisses the menu when it is empty; it records where it was asked.
struct ScriptedPopper {
    QString pick;
    int calls = 0;
    QPoint where;
    QAction* positioning = nullptr;
    // Captions of the visible entries, in the order they were walked. The walk ends at the pick,
    // so the list is complete only when nothing is picked.
    QStringList shown;

    // Walks depth first and compares an entry before entering its submenu. To pick "Last Source"
    // it passes "Show In Finder" and "Reveal", then returns the inner action. A hidden entry stays
    // out of the list of captions but can still be picked.
    QAction* find(QMenu* menu)
    {
        for (QAction* action : menu->actions()) {
            if (action->isVisible())
                shown.append(action->text());
            if (!pick.isEmpty() && action->text() == pick)
                return action;
            if (action->menu()) {
                if (QAction* inner = find(action->menu()))
                    return inner;
            }
        }
        return nullptr;
    }
    ContextualMenu::Popper popper()
    {
        // The function keeps a pointer to this object, so the object has to be there for each pop
        // made through it, and a changed pick takes effect without installing the popper again.
        return [this](QMenu* menu, const QPoint& global, QAction* at) -> QAction* {
            ++calls;
            where = global;
            positioning = at;
            shown.clear();
            return find(menu);
        };
    }
};

TEST_F(MenuTest, ContextualMenuConstructedPoppedAndHandled)
{
    QWidget view;
    // Away from the screen's origin, so that a point passed on without conversion to global
    // coordinates is noticed.
    view.setGeometry(100, 200, 300, 150);
    ScriptedPopper popper;
    ContextualMenu::setPopper(popper.popper());

    struct Case {
        const char* what;
        bool construct;          // ConstructContextualMenu's answer
        const char* pick;        // "": dismissed
        bool actionAnswer;       // ContextualMenuAction's answer
        int popped;
        // Empty in the last case as well, although the action is raised there: the Copy entry
        // carries no tag.
        const char* chosenTag;   // the tag ContextualMenuAction got ("": none or not raised)
        QStringList asked;       // the responders asked afterwards
    };
    const Case cases[] = {
        {"chosen and handled", true, "Show In Finder", true, 1, "sif", {}},
        {"an entry in a submenu, not its parent", true, "Last Source", true, 1, "last", {}},
        {"dismissed", true, "", true, 1, "", {}},
        {"construct declines: nothing shows", false, "Show In Finder", true, 0, "", {}},
        {"not handled: the command goes to the responders", true, "&Copy", false, 1, "", {"window:EditCopy"}},
    };
    window.handle(QStringLiteral("EditCopy"), true);
    for (const Case& c : cases) {
        // The popper and the log serve all the cases, so both are reset before each one.
        popper.calls = 0;
        popper.pick = QString::fromUtf8(c.pick);
        log.clear();
        QString chosenTag;
        // The result tells whether construction agreed, not whether something was chosen: the
        // dismissed case expects true too.
        const bool shown = ContextualMenu::run(
            &view, QPoint(10, 20),
            [&](MenuItem& base, int x, int y) {
                EXPECT_EQ(QPoint(x, y), QPoint(10, 20));
                base.append(QStringLiteral("Show In Finder"), kx::Variant(QStringLiteral("sif")));
                base.append(QStringLiteral("-"));
                MenuItem* reveal = base.append(QStringLiteral("Reveal"));
                reveal->append(QStringLiteral("Last Source"), kx::Variant(QStringLiteral("last")));
                auto copy = MenuItem::create(QStringLiteral("&Copy"));
                // The command goes out under this name, not the caption, which is why the log
                // shows "window:EditCopy" for the entry "&Copy".
                copy->setName(QStringLiteral("EditCopy"));
                base.append(copy);
                return c.construct;
            },
            [&](MenuItem& item) {
                chosenTag = item.Tag().toString();
                return c.actionAnswer;
            });
        EXPECT_EQ(shown, c.construct) << c.what;
        EXPECT_EQ(popper.calls, c.popped) << c.what;
        EXPECT_EQ(chosenTag, QString::fromUtf8(c.chosenTag)) << c.what;
        EXPECT_EQ(log, c.asked) << c.what;
    }
    // These are the values of the last case that popped. The run was given no entry to place,
    // hence the null.
    EXPECT_EQ(popper.where, view.mapToGlobal(QPoint(10, 20)));
    EXPECT_EQ(popper.positioning, nullptr);
}

TEST_F(MenuTest, PopUpWithinViewPlacesTheGivenEntryAndFindsTheChoice)
{
    QWidget view;
    ScriptedPopper popper;
    ContextualMenu::setPopper(popper.popper());
    auto base = MenuItem::create();
    EXPECT_EQ(ContextualMenu::popUp(*base, &view, QPoint()), nullptr) << "an empty base shows nothing";
    EXPECT_EQ(popper.calls, 0);

    base->append(QStringLiteral("/Users/x/Documents"));
    MenuItem* users = base->append(QStringLiteral("/Users/x"));
    popper.pick = QStringLiteral("/Users/x");
    // The entry to place, index 0, and the entry picked, index 1, differ on purpose, so mixing up
    // the two would show.
    EXPECT_EQ(ContextualMenu::popUp(*base, &view, QPoint(0, 8), 0), users);
    EXPECT_EQ(popper.positioning, base->Item(0)->action());
    // An action of another menu is no choice of this one.
    auto stranger = MenuItem::create(QStringLiteral("Stranger"));
    EXPECT_EQ(ContextualMenu::itemFor(*base, stranger->action()), nullptr);
    EXPECT_EQ(ContextualMenu::itemFor(*base, nullptr), nullptr);

    // The alternates of a popped menu follow Option as the menu opens.
    MenuItem* alt = base->append(QStringLiteral("Center"));
    alt->setAlternate(true);
    // With nothing to pick, the popper walks the whole menu, which the checks of what is shown and
    // what is missing depend on.
    popper.pick.clear();
    ContextualMenu::popUp(*base, &view, QPoint());
    EXPECT_FALSE(popper.shown.contains(QStringLiteral("Center")));
    // With Option down, "Center" takes the place of the entry before it, "/Users/x", instead of
    // appearing beside it.
    modifiers = Qt::AltModifier;
    ContextualMenu::popUp(*base, &view, QPoint());
    EXPECT_TRUE(popper.shown.contains(QStringLiteral("Center")));
    EXPECT_FALSE(popper.shown.contains(QStringLiteral("/Users/x")));
}

} // namespace
