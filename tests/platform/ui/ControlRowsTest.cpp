// The typed rows of a control table: each makes a control of its kind with
// the words, face and help it names, keeps what it leaves unset, and hooks
// the owner's handlers up after its words are shown.
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/windows/Window.h"
#include "tests/support/GuiFixture.h"

#include <QString>
#include <QStringList>

namespace {

using namespace kx::ui::table;
using kx::ui::TextAlign;

// A label and a button class whose own design a row must not undo.
class OwnLabel : public kx::ui::Label {
public:
    // Each value set here differs from what a row without that entry must not put back; a row that
    // wrote its unset fields would wipe them out.
    OwnLabel()
    {
        setText(QStringLiteral("own text"));
        setFontName(QStringLiteral("SmallSystem"));
        setFontSize(9);
        setTextAlign(TextAlign::Center);
    }
};

class OwnButton : public kx::ui::PushButton {
public:
    // The handler logs the caption of the button pressed, so this one shows in the calls whether
    // it survived a row without words.
    OwnButton() { setCaption(QStringLiteral("own caption")); }
};

// A popup menu class that fills itself.
class OwnMenu : public kx::ui::PopupMenu {
public:
    // The second row is chosen, not the first, so that a builder choosing row 0 by itself would be
    // noticed.
    OwnMenu()
    {
        AddRows({QStringLiteral("own first"), QStringLiteral("own second")});
        setSelectedRowIndex(1);
    }
};

// The owner of the controls in these tests. Its handlers come in two shapes, one without arguments
// and others taking the control that raised the event, and all log to one list so that their order
// can be checked.
class RowsWindow : public kx::ui::Window {
public:
    QStringList calls;
    // Filled in by a row through keep(&W::kept); it points at a control the window owns.
    kx::ui::Label* kept = nullptr;
    kx::ui::PushButton* pressed = nullptr;
    void plain() { calls << QStringLiteral("plain"); }
    void withButton(kx::ui::PushButton& button) { pressed = &button; calls << button.caption(); }
    void withBox(kx::ui::CheckBox& box) { calls << (box.value() ? QStringLiteral("on") : QStringLiteral("off")); }
    void withMenu(kx::ui::PopupMenu& menu) { calls << menu.selectedRowValue(); }

    // Finds a placed control by its row name and gives it as its own class. Although the method is
    // const, the control may be changed, so tests can push buttons and set values through it.
    template <class T>
    T& control(const char* name) const { return as<T>(named(*this, "RowsWindow", QString::fromLatin1(name))); }
};

using W = RowsWindow;

class ControlRowsTest : public kxtest::GuiTest {
protected:
    // The builder is gone when this returns, and the rows end with the caller's statement, while
    // the handlers are called later. What gets hooked up must therefore not lean on either of
    // them.
    std::shared_ptr<W> build(const Rows<W>& rows)
    {
        auto window = std::make_shared<W>();
        Builder<W>(*window, "RowsWindow").buildAll(rows);
        return window;
    }
};

TEST_F(ControlRowsTest, LabelsShowTheirWordsAndFaceAndKeepWhatTheyLeaveUnset)
{
    // Three cases: a row naming every setting, one adding just bold to a class with its own
    // design, and one naming nothing but keeping a pointer to its label.
    const auto window = build({
        label<W>({.name = "full", .left = 10, .top = 10, .width = 200, .height = 40},
                 {.text = "Offset", .help = "The offset", .font = "Helvetica", .size = 18, .bold = true,
                  .multiline = true, .selectable = true, .align = TextAlign::Right}),
        label<W, OwnLabel>({.name = "own", .left = 10, .top = 60, .width = 200, .height = 20}, {.bold = true}),
        label<W>({.name = "plain", .left = 10, .top = 90, .width = 200, .height = 20}, {}, keep(&W::kept)),
    });

    const auto& full = window->control<kx::ui::Label>("full");
    EXPECT_EQ(full.text(), "Offset");
    EXPECT_EQ(full.helpTag(), "The offset");
    EXPECT_EQ(full.fontName(), "Helvetica");
    EXPECT_EQ(full.fontSize(), 18);
    EXPECT_TRUE(full.bold());
    EXPECT_TRUE(full.multiline());
    EXPECT_TRUE(full.selectable());
    // textAlign() gives a plain number, so the enum value has to be cast for the comparison.
    EXPECT_EQ(full.textAlign(), int(TextAlign::Right));
    EXPECT_EQ(full.frame(), QRect(10, 10, 200, 40));

    const auto& own = window->control<OwnLabel>("own");
    EXPECT_EQ(own.text(), "own text");
    EXPECT_EQ(own.fontName(), "SmallSystem");
    EXPECT_EQ(own.fontSize(), 9);
    EXPECT_EQ(own.textAlign(), int(TextAlign::Center));
    // The one setting the row did name is applied on top of the class's own design.
    EXPECT_TRUE(own.bold());

    // Nothing named: a label as a new one is.
    const kx::ui::Label fresh;
    const auto& plain = window->control<kx::ui::Label>("plain");
    // keep() stored the address of the placed label itself, not of a copy.
    EXPECT_EQ(window->kept, &plain);
    // Compared with a newly made label and not with fixed values, so the check holds if the
    // defaults change.
    EXPECT_EQ(plain.text(), fresh.text());
    EXPECT_EQ(plain.fontName(), fresh.fontName());
    EXPECT_EQ(plain.textAlign(), fresh.textAlign());
    EXPECT_FALSE(plain.multiline());
    EXPECT_TRUE(plain.helpTag().isEmpty());
}

TEST_F(ControlRowsTest, ButtonsAndBoxesCallTheOwnersHandlersAfterTheirWordsAreShown)
{
    QStringList seen;
    const auto window = build({
        button<W>({.name = "save", .left = 10, .top = 10, .width = 80, .height = 20, .enabled = false},
                  {.caption = "Save", .help = "Saves", .isDefault = true}, &W::plain,
                  [&seen](W&, kx::ui::PushButton& made) { seen << made.caption() + QStringLiteral(" placed"); }),
        button<W>({.name = "cancel", .left = 100, .top = 10, .width = 80, .height = 20},
                  {.caption = "Cancel", .isCancel = true}, &W::withButton),
        button<W, OwnButton>({.name = "own", .left = 190, .top = 10, .width = 80, .height = 20}, {}, &W::withButton),
        checkBox<W>({.name = "box", .left = 10, .top = 40, .width = 100, .height = 20},
                    {.caption = "Resample", .help = "Resamples the image"}, &W::withBox),
        group<W>({.name = "group", .left = 10, .top = 70, .width = 200, .height = 100}, {.caption = "Publisher"}),
    });
    // The function ran while the window was being built and already read the caption "Save", so
    // the words are set before it is called.
    EXPECT_EQ(seen, QStringList{"Save placed"});

    auto& save = window->control<kx::ui::PushButton>("save");
    EXPECT_EQ(save.helpTag(), "Saves");
    EXPECT_TRUE(save.isDefault());
    EXPECT_FALSE(save.isCancel());
    EXPECT_FALSE(save.enabled());
    // The row made this button disabled, yet Push() from code still calls the handler: "plain"
    // comes first in the calls checked below.
    save.Push();
    auto& cancel = window->control<kx::ui::PushButton>("cancel");
    EXPECT_TRUE(cancel.isCancel());
    EXPECT_FALSE(cancel.isDefault());
    cancel.Push();
    // The handler gets the very control that was pushed, not another of its kind.
    EXPECT_EQ(window->pressed, &cancel);
    window->control<OwnButton>("own").Push();
    EXPECT_EQ(window->calls, (QStringList{"plain", "Cancel", "own caption"}));

    auto& box = window->control<kx::ui::CheckBox>("box");
    EXPECT_EQ(box.caption(), "Resample");
    EXPECT_EQ(box.helpTag(), "Resamples the image");
    // Setting the value from code raises the event too, and the handler reads the new value, so
    // the box is changed before its handler hears of it.
    box.setValue(true);
    EXPECT_EQ(window->calls.last(), "on");
    EXPECT_EQ(window->control<kx::ui::GroupBox>("group").caption(), "Publisher");
}

TEST_F(ControlRowsTest, PopupMenusAreFilledBeforeTheOwnersHandlerHearsTheirChanges)
{
    QStringList seen;
    const auto window = build({
        popupMenu<W>({.name = "menu", .left = 10, .top = 10, .width = 120, .height = 20},
                     {.rows = {"Automatic", "-", "Inheritance"}, .selected = 2, .help = "Which entitlements"},
                     &W::withMenu,
                     [&seen](W& w, kx::ui::PopupMenu& made) {
                         // Logs the menu's choice together with the number of handler calls so
                         // far; a call raised by filling the menu or choosing its row would make
                         // that number more than 0.
                         seen << made.selectedRowValue() + QStringLiteral(" placed, calls ")
                                     + QString::number(w.calls.size());
                     }),
        popupMenu<W, OwnMenu>({.name = "own", .left = 10, .top = 40, .width = 120, .height = 20}, {}, &W::plain),
    });
    // Filling and choosing the first row raised no change of the owner's.
    EXPECT_TRUE(window->calls.isEmpty());
    EXPECT_EQ(seen, QStringList{"Inheritance placed, calls 0"});

    auto& menu = window->control<kx::ui::PopupMenu>("menu");
    // The "-" entry counts as a row of its own, so .selected = 2 means "Inheritance", the third
    // row counted from 0.
    EXPECT_EQ(menu.RowCount(), 3);
    EXPECT_EQ(menu.RowValueAt(0), "Automatic");
    EXPECT_EQ(menu.helpTag(), "Which entitlements");
    // From now on the owner's handler is connected: going from row 2 to row 0 is a real change and
    // calls it once, with the new row already chosen.
    menu.setSelectedRowIndex(0);
    EXPECT_EQ(window->calls, QStringList{"Automatic"});

    // Nothing named: the menu's own rows and choice stay.
    auto& own = window->control<OwnMenu>("own");
    EXPECT_EQ(own.RowCount(), 2);
    EXPECT_EQ(own.selectedRowIndex(), 1);
    EXPECT_TRUE(own.helpTag().isEmpty());
    // The menu's own choice was row 1, so this is a change and raises an event. Had the row put
    // the choice back to 0, nothing would be logged.
    own.setSelectedRowIndex(0);
    EXPECT_EQ(window->calls, (QStringList{"Automatic", "plain"}));
}

} // namespace
