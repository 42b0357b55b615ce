// The scripted interaction service that GUI tests run under: queued answers,
// recorded questions, completions from the event loop, and a failed test
// (never a hang) where a modal question finds nothing queued.
#include "platform/ui/windows/Window.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/ScriptedInteraction.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>

#include <optional>

namespace kxtest {
namespace {

using kx::ui::ModalResponse;
using Kind = ScriptedInteraction::Question::Kind;

// Gives the tests one shown window, titled "Document", to pass as the parent of sheets, panels,
// menus and drags. The service records that parent with a question, and the tests compare it by
// address.
class ScriptedInteractionTest : public GuiTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the window gets its title and is shown.
        GuiTest::SetUp();
        window.setWindowTitle("Document");
        window.show();
    }
    // A widget held by value is built with the fixture, before SetUp runs, so the application
    // object must exist by then. It is destroyed with the fixture, after TearDown.
    QWidget window;
};

// A one-line question sheet: the caller waits in the modal loop until a button closes it.
class AskSheet : public QDialog {
public:
    // The parent decides which window the sheet belongs to, and it comes back as the parent of the
    // recorded question.
    explicit AskSheet(QWidget* parent)
        : QDialog(parent)
    {
        setWindowTitle("Rename");
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        rename = new QPushButton("Rename", this);
        layout->addWidget(field);
        layout->addWidget(rename);
        // accept() sets the result to Accepted and hides the dialog, and that is what lets
        // runModal return to its caller.
        connect(rename, &QPushButton::clicked, this, &QDialog::accept);
    }
    // The two children are public so that a script can type into one and click the other. Qt's
    // parent-child tree owns them, so nobody deletes them here.
    QLineEdit* field;
    QPushButton* rename;
};

TEST_F(ScriptedInteractionTest, ASheetIsAnsweredByItsModalScript)
{
    AskSheet sheet(&window);
    // The script has to be queued before runModal, because that call does not return until the
    // sheet is closed.
    interaction().whenModal([](QWidget* shown) {
        // AskSheet has no Q_OBJECT macro, so dynamic_cast is used where qobject_cast could not
        // tell it from a plain QDialog.
        auto* ask = dynamic_cast<AskSheet*>(shown);
        ASSERT_NE(ask, nullptr);
        EXPECT_TRUE(ask->isVisible()) << "the script runs while the sheet is up";
        // AskSheet sets no modality itself, so the value checked here comes from being run as a
        // modal question.
        EXPECT_EQ(ask->windowModality(), Qt::WindowModal);
        QTest::keyClicks(ask->field, "My App (new version)");
        // The click travels through clicked to accept(), so the script closes the sheet the way a
        // user would.
        QTest::mouseClick(ask->rename, Qt::LeftButton);
    });
    interaction().runModal(&sheet);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.field->text(), "My App (new version)");
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_EQ(interaction().questions().size(), 1);
    const auto& question = interaction().questions().first();
    EXPECT_EQ(question.kind, Kind::Modal);
    EXPECT_EQ(question.window, &sheet);
    EXPECT_EQ(question.parent, &window);
    EXPECT_EQ(question.windowTitle, "Rename");
    // Nothing stays queued: the one script was used up by the one sheet.
    EXPECT_EQ(interaction().unanswered(), 0);
}

TEST_F(ScriptedInteractionTest, FrameworkSheetsAndModalWindowsRunThroughTheService)
{
    auto document = std::make_shared<kx::ui::Window>();
    document->setTitle("Document");
    document->Show();
    auto sheet = std::make_shared<kx::ui::Window>(kx::ui::Window::Type::Sheet);
    sheet->setTitle("Rename");
    // The script captures the sheet by reference, which is sound because ShowModalWithin runs it
    // before returning, while the local pointer is alive.
    interaction().whenModal([&](QWidget* shown) {
        EXPECT_EQ(shown, sheet->widget());
        // isModal() holds only while the modal call lasts: true here inside the script, false once
        // ShowModalWithin has returned.
        EXPECT_TRUE(sheet->isModal());
        EXPECT_TRUE(sheet->Close());
    });
    sheet->ShowModalWithin(*document);
    EXPECT_TRUE(sheet->isClosed());
    EXPECT_FALSE(sheet->isModal());
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions().first().kind, Kind::Modal);
    EXPECT_EQ(interaction().questions().first().windowTitle, "Rename");

    auto modal = std::make_shared<kx::ui::Window>(kx::ui::Window::Type::ModalDialog);
    modal->setTitle("Settings");
    // EXPECT_NONFATAL_FAILURE passes only if the statement gives exactly one non-fatal failure
    // containing this text, and it keeps that failure from failing the test. The window's title is
    // part of the message, so a failing test tells which question went unanswered.
    EXPECT_NONFATAL_FAILURE(modal->ShowModal(), "\"Settings\" was shown with no script queued");
    // No script closed this window, so the service did. Without that, ShowModal would have nothing
    // to end its wait.
    EXPECT_TRUE(modal->isClosed());
}

TEST_F(ScriptedInteractionTest, AModalScriptThatLeavesItsWindowOpenFailsTheTest)
{
    AskSheet sheet(&window);
    // An empty script is used up like a full one, but it leaves the sheet up, which is a different
    // failure from having no script at all.
    interaction().whenModal([](QWidget*) {});
    EXPECT_NONFATAL_FAILURE(interaction().runModal(&sheet), "left the window \"Rename\" open");
    EXPECT_FALSE(sheet.isVisible()) << "closed for the test";

    // The same sheet is run again, so being closed by the service must leave it usable. An
    // exception from a script becomes a test failure carrying its what() text instead of escaping
    // through the modal loop.
    interaction().whenModal([](QWidget*) { throw std::runtime_error("lost"); });
    EXPECT_NONFATAL_FAILURE(interaction().runModal(&sheet), "threw: lost");
}

TEST_F(ScriptedInteractionTest, ModalQuestionsWithNothingQueuedFailInsteadOfBlocking)
{
    AskSheet sheet(&window);
    EXPECT_NONFATAL_FAILURE(interaction().runModal(&sheet), "no script queued");
    EXPECT_FALSE(sheet.isVisible());

    // The result is declared outside the macro so that it can be checked after the expected
    // failure. A question without an answer still returns a value, and that value is Cancel.
    kx::ui::PanelResult open;
    EXPECT_NONFATAL_FAILURE(open = interaction().runOpenPanel(kx::ui::OpenPanel{}, &window), "no answer queued");
    EXPECT_EQ(open.response, ModalResponse::Cancel);
    kx::ui::PanelResult save;
    EXPECT_NONFATAL_FAILURE(save = interaction().runSavePanel(kx::ui::SavePanel{}, nullptr), "no answer queued");
    EXPECT_EQ(save.response, ModalResponse::Cancel);

    // The optional stays empty until the completion runs, which separates "was not called" from
    // "was called with a default result".
    std::optional<kx::ui::PanelResult> later;
    EXPECT_NONFATAL_FAILURE(
        interaction().beginSavePanel(kx::ui::SavePanel{}, &window, [&](const kx::ui::PanelResult& r) { later = r; }),
        "no answer queued");
    // Completions are delivered by the event loop, so it has to turn once before the result can be
    // looked at.
    QApplication::processEvents();
    ASSERT_TRUE(later) << "the completion still runs, cancelled";
    EXPECT_EQ(later->response, ModalResponse::Cancel);

    QMenu menu;
    menu.addAction("Reveal");
    // The pointer starts at a real action, so the null checked below must have been returned by
    // popUpMenu and is not a leftover starting value.
    QAction* picked = &*menu.actions().first();
    EXPECT_NONFATAL_FAILURE(picked = interaction().popUpMenu(&menu, &window, {}, nullptr), "no choice queued");
    EXPECT_EQ(picked, nullptr);
    EXPECT_NONFATAL_FAILURE(picked = interaction().popUpContextMenu(&menu, &window, {}), "no choice queued");
    EXPECT_EQ(picked, nullptr);

    // It starts as CopyAction for the same reason: IgnoreAction can then only come from startDrag.
    Qt::DropAction dropped = Qt::CopyAction;
    EXPECT_NONFATAL_FAILURE(dropped = interaction().startDrag(&window, new QMimeData, Qt::CopyAction, Qt::CopyAction),
                            "no drop queued");
    EXPECT_EQ(dropped, Qt::IgnoreAction);
    // Seven questions: one modal sheet, three panels, two menus and one drag.
    EXPECT_EQ(interaction().questions().size(), 7u) << "every question is recorded, answered or not";
}

TEST_F(ScriptedInteractionTest, CompletionsComeFromTheEventLoopWithTheNativeResponses)
{
    const QString folder = m_sandbox.path("Import");
    ASSERT_TRUE(QDir().mkpath(folder + "/Help.help"));
    // The temporary QFile creates an empty file and closes it at the end of the statement, so only
    // the entry on disk remains.
    QFile(folder + "/a.txt").open(QIODevice::WriteOnly);

    kx::ui::OpenPanel panel;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = true;
    panel.message = "Select files or folders to import into this application";
    QList<int> responses;
    QList<QStringList> chosen;
    // Responses and paths go into two lists in step, so the same index in both belongs to the same
    // completion, and the order of delivery shows.
    auto record = [&](const kx::ui::PanelResult& result) {
        responses << result.response;
        chosen << result.paths;
    };
    // Both answers are queued before either panel is begun, and they are handed out first in,
    // first out: the choice to the first panel, the cancel to the second.
    interaction().choose({folder + "/Help.help", folder + "/a.txt"});
    interaction().cancelPanel();
    interaction().beginOpenPanel(panel, &window, record);
    interaction().beginOpenPanel(panel, &window, record);
    EXPECT_TRUE(responses.isEmpty()) << "never inside the call";
    QApplication::processEvents();
    EXPECT_EQ(responses, (QList<int>{ModalResponse::OK, ModalResponse::Cancel}));
    EXPECT_EQ(chosen.value(0), (QStringList{folder + "/Help.help", folder + "/a.txt"}));
    EXPECT_TRUE(chosen.value(1).isEmpty());

    const auto& questions = interaction().questions();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0].kind, Kind::OpenPanel);
    // waits is false because a begin call returns at once and reports through its completion.
    EXPECT_FALSE(questions[0].waits);
    EXPECT_EQ(questions[0].parent, &window);
    EXPECT_TRUE(questions[0].openPanel.canChooseDirectories);
    EXPECT_EQ(questions[0].openPanel.message, panel.message);

    // Alerts: by response number, by caption, and the first button by default.
    kx::ui::Alert alert;
    alert.messageText = "Use the internal channel?";
    // A button's place in this list gives its response: "Internal" is the first button and
    // "Cancel" the second.
    alert.buttons = {{"Internal"}, {"Cancel"}, {"Later", true}};
    alert.showsSuppressionButton = true;
    QList<kx::ui::AlertResult> answers;
    auto keep = [&](const kx::ui::AlertResult& result) { answers << result; };
    // Two answers are queued for three alerts. The third alert finds nothing and takes the first
    // button without failing the test, unlike a panel with nothing queued.
    interaction().respond(ModalResponse::SecondButton, true);
    interaction().pressCaption("Internal");
    interaction().beginAlert(alert, &window, keep);
    interaction().beginAlert(alert, &window, keep);
    interaction().beginAlert(alert, nullptr, keep);
    QApplication::processEvents();
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[0].response, ModalResponse::SecondButton);
    EXPECT_TRUE(answers[0].suppressionChecked);
    EXPECT_EQ(answers[1].response, ModalResponse::FirstButton);
    EXPECT_EQ(answers[2].response, ModalResponse::FirstButton);

    // "Later" is in the list of buttons, but its entry carries a second value of true, and a
    // caption of such a button is refused as not shown.
    interaction().pressCaption("Later");
    EXPECT_NONFATAL_FAILURE(interaction().runAlert(alert, nullptr), "shows no button \"Later\"");
}

TEST_F(ScriptedInteractionTest, PanelAnswersTheUserCouldNotGiveFailTheTest)
{
    const QString folder = m_sandbox.path("Import");
    ASSERT_TRUE(QDir().mkpath(folder + "/Album"));
    ASSERT_TRUE(QDir().mkpath(folder + "/Tool.app/Contents"));
    QFile(folder + "/a.txt").open(QIODevice::WriteOnly);
    // The three flags set up the panel, and failure is the part of the message that tells the
    // cases apart.
    struct Case {
        bool files, folders, multiple;
        QStringList paths;
        const char* failure;
    };
    const QList<Case> cases{
        {true, false, false, {folder + "/Album"}, "cannot choose the folder"},
        {false, true, false, {folder + "/a.txt"}, "cannot choose the file"},
        {true, true, false, {folder + "/Album", folder + "/a.txt"}, "allows one item, not 2"},
        // A package is one item, chosen as a file is.
        {false, true, false, {folder + "/Tool.app"}, "cannot choose the file"},
    };
    for (const Case& c : cases) {
        kx::ui::OpenPanel panel;
        panel.canChooseFiles = c.files;
        panel.canChooseDirectories = c.folders;
        panel.allowsMultipleSelection = c.multiple;
        // A refused answer is used up all the same. If "Album" from the first case stayed queued,
        // the second case, which allows folders, would accept it and miss its failure.
        interaction().choose(c.paths);
        EXPECT_NONFATAL_FAILURE(interaction().runOpenPanel(panel, nullptr), c.failure);
    }
    interaction().choose({folder + "/Tool.app"});
    // The path refused a moment ago by a panel for folders is accepted by a panel with default
    // settings, so the difference lies in the panel's flags and not in the path.
    EXPECT_EQ(interaction().runOpenPanel(kx::ui::OpenPanel{}, nullptr).paths, QStringList{folder + "/Tool.app"})
        << "a panel for files takes an application";
    // An empty list counts as a choice of zero files, not as a cancel, and a save panel takes
    // exactly one.
    interaction().choose({});
    EXPECT_NONFATAL_FAILURE(interaction().runSavePanel(kx::ui::SavePanel{}, nullptr), "one file, not 0");

    // What the user leaves alone comes back as the panel had it.
    kx::ui::SavePanel save;
    save.extensionHidden = true;
    save.tagNames = {"Red"};
    // icon.jpg does not exist on disk: a save panel names a file still to be written, so its
    // answer needs no existing entry.
    interaction().choose({folder + "/icon.jpg"});
    const kx::ui::PanelResult answer = interaction().runSavePanel(save, &window);
    EXPECT_TRUE(answer.extensionHidden);
    EXPECT_EQ(answer.tagNames, QStringList{"Red"});
}

TEST_F(ScriptedInteractionTest, MenusAnswerByTitleAndFireAsARealMenuDoes)
{
    QMenu menu;
    QMenu* exportMenu = menu.addMenu("&Export");
    QAction* png = exportMenu->addAction("As &PNG");
    menu.addSeparator();
    QAction* disabled = menu.addAction("Delete");
    disabled->setEnabled(false);
    // A menu that fills itself as it opens.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
        // The menu starts with three actions: Export, the separator and Delete. The first opening
        // adds a fourth, and from then on the count no longer matches, so later openings add
        // nothing.
        if (menu.actions().size() == 3)
            menu.addAction("Rock && Roll");
    });
    QList<QAction*> fired;
    // QMenu also emits triggered on the top menu for an entry of its submenu, so one list here
    // catches both levels.
    QObject::connect(&menu, &QMenu::triggered, [&](QAction* action) { fired << action; });
    int pngFired = 0;
    QObject::connect(png, &QAction::triggered, [&] { ++pngFired; });

    // Titles are matched as the user reads them, without the mnemonic ampersand of "As &PNG".
    interaction().pick("As PNG");
    EXPECT_EQ(interaction().popUpMenu(&menu, &window, QPoint(0, 24), nullptr), png)
        << "a choice inside a submenu is the submenu's entry";
    EXPECT_EQ(pngFired, 1);
    EXPECT_EQ(fired, QList<QAction*>{png});

    // A doubled ampersand shows as one, so the title to pick is "Rock & Roll" while the action's
    // text keeps both. The entry comes from aboutToShow, so that signal must be emitted before
    // titles are looked up.
    interaction().pick("Rock & Roll");
    QAction* late = interaction().popUpContextMenu(&menu, &window, QPoint(5, 6));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->text(), "Rock && Roll");

    interaction().dismissMenu();
    EXPECT_EQ(interaction().popUpMenu(&menu, &window, {}, nullptr), nullptr);
    interaction().pick("Delete");
    EXPECT_NONFATAL_FAILURE(interaction().popUpMenu(&menu, &window, {}, nullptr), "is disabled");
    // An entry that opens a submenu cannot be the final choice, so it counts as missing, although
    // its title is recorded with the question.
    interaction().pick("Export");
    EXPECT_NONFATAL_FAILURE(interaction().popUpMenu(&menu, &window, {}, nullptr), "has no entry \"Export\"");

    const auto& questions = interaction().questions();
    ASSERT_EQ(questions.size(), 5);
    EXPECT_EQ(questions[0].kind, Kind::Menu);
    EXPECT_EQ(questions[0].location, QPoint(0, 24));
    // The titles form one flat list: a submenu's entries follow the submenu's own title, the
    // separator is left out, and the entry added on opening is included.
    EXPECT_EQ(questions[0].menuTitles, (QStringList{"Export", "As PNG", "Delete", "Rock & Roll"}));
    EXPECT_EQ(questions[1].kind, Kind::ContextMenu);
    EXPECT_EQ(fired.size(), 2) << "dismissed and refused picks fire nothing";
}

TEST_F(ScriptedInteractionTest, DragsAnswerTheQueuedDropAction)
{
    auto* data = new QMimeData;
    data->setText("notes");
    interaction().drop(Qt::CopyAction);
    EXPECT_EQ(interaction().startDrag(&window, data, Qt::CopyAction | Qt::LinkAction, Qt::CopyAction), Qt::CopyAction);
    // Setting text on the mime data gives it the text/plain format, and that format is recorded
    // with the drag.
    EXPECT_EQ(interaction().questions().last().dragFormats, QStringList{"text/plain"});
    // The queued action must be one that the drag offers. Move is queued, but only Copy is
    // allowed, so the test fails instead of reporting an impossible drop.
    interaction().drop(Qt::MoveAction);
    EXPECT_NONFATAL_FAILURE(interaction().startDrag(&window, new QMimeData, Qt::CopyAction, Qt::CopyAction),
                            "does not allow");
}

TEST_F(ScriptedInteractionTest, MessageDialogsKeepTheirDefaultWithNothingQueued)
{
    kx::MessageDialog dialog;
    dialog.message = "Could not save";
    // Only the cancel button is made visible. The alternate button keeps its hidden default, which
    // the last of the three dialogs relies on.
    dialog.cancelButton.visible = true;
    EXPECT_EQ(interaction().showMessageDialog(dialog, nullptr), kx::MessageDialog::Button::Action);
    // One caption for each of the next two dialogs, used in the order queued. The first dialog
    // above ran with an empty queue and took the action button without a failure.
    interaction().pressCaption("Cancel");
    interaction().pressCaption("Don't Save");
    EXPECT_EQ(interaction().showMessageDialog(dialog, &window), kx::MessageDialog::Button::Cancel);
    EXPECT_EQ(interaction().showMessageDialog(dialog, &window), kx::MessageDialog::Button::None)
        << "the alternate button is hidden";
    // A dialog that took its default is recorded like the answered ones.
    EXPECT_EQ(interaction().dialogs().size(), 3);
    EXPECT_EQ(interaction().dialogParents(), (QList<QWidget*>{nullptr, &window, &window}));
}

} // namespace
} // namespace kxtest
