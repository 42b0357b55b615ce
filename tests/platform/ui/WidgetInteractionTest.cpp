// The interaction service on real widgets, driven by code: every question is
// begun without blocking (or, for the waiting forms, answered from a zero
// timer inside the dialog's own loop), so no test waits on a person.
#include "platform/ui/interaction/WidgetInteraction.h"

#include "platform/ui/interaction/AlertBox.h"
#include "platform/ui/interaction/ModalLoops.h"
#include "platform/ui/interaction/PanelDialog.h"
#include "platform/ui/kernel/TypeNames.h"
#include "platform/ui/windows/Window.h"

#include "platform/system/AliasFile.h"
#include "tests/support/AliasFixture.h"

#include "tests/support/GuiFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace kx::ui {
namespace {

// Gives the tests a folder of known files, a resolver that knows one registered type name, and a
// visible parent window. A test of a sheet begins it through the service, drives its widgets and
// reads an optional that the completion fills. A test of a waiting form first queues its driving
// code with whenShown, because the call does not return until the dialog is answered.
class WidgetInteractionTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the folder below is made in the sandbox that comes
        // from the base class.
        GuiTest::SetUp();
        folder = m_sandbox.path("Pictures");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Empty files are enough, because the panels are tested on names and types, not on
        // contents. With Album below, a panel that hides dot files shows four entries: a.jpg,
        // b.png, notes.txt and Album.
        for (const char* name : {"a.jpg", "b.png", ".hidden.jpg", "notes.txt"}) {
            QFile file(folder + '/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir().mkpath(folder + "/Album"));
        // A registered file-type name, as the program's type registry answers it.
        TypeNames::setResolver([](const QString& name) {
            // This one name stands for a type identifier and a bare extension together, so a test
            // can see both merged into one filter. Other names come back as a type of the same
            // name.
            if (name == "Pictures")
                return ResolvedType{{"public.jpeg"}, {"png"}, false};
            return ResolvedType{{name}, {}, false};
        });
        window.resize(640, 480);
        window.setWindowTitle("Document");
        window.show();
    }
    void TearDown() override
    {
        // The resolver outlives the fixture, so an empty one is put back; otherwise later tests
        // would still have "Pictures" answered from here.
        TypeNames::setResolver({});
        GuiTest::TearDown();
    }

    // The open panel begun over the window, its folder read (a person types
    // once it is shown) and its name field focused; no field when the panel
    // or its parts are missing.
    struct ShownPanel {
        // Becomes null when the panel is deleted, so a test can still ask whether the panel is up
        // after it has been accepted.
        QPointer<PanelDialog> dialog;
        QLineEdit* field = nullptr;
    };
    // The completion holds the answer by reference, so the caller's optional must live at least as
    // long as the panel.
    ShownPanel showWithNameField(const OpenPanel& panel, std::optional<PanelResult>& answer)
    {
        service.beginOpenPanel(panel, &window, [&answer](const PanelResult& result) { answer = result; });
        // The sheet is found as a child of the window. An earlier panel that is finished but not
        // yet deleted would be a child too, which is why tests that open several flush the
        // deferred deletes between them.
        ShownPanel shown{window.findChild<PanelDialog*>(), nullptr};
        if (!shown.dialog)
            return shown;
        auto* field = shown.dialog->findChild<QLineEdit*>("fileNameEdit");
        auto* list = shown.dialog->findChild<QAbstractItemView*>("listView");
        // Qt reads a folder in the background, so the wait keeps events running until the four
        // visible entries are in: five were made in SetUp, and .hidden.jpg is not counted. It
        // gives up after 5 seconds and goes on without failing by itself.
        if (field && list) {
            (void)QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 4; }, 5000);
            field->setFocus();
            shown.field = field;
        }
        return shown;
    }

    // Runs `answer` on the modal widget of type T from inside its own loop.
    template <typename T>
    void whenShown(std::function<void(T*)> answer)
    {
        // The timer is set before the blocking call and fires once that call's own loop runs, when
        // its dialog is the active modal widget. The function is copied into the timer, but
        // anything it captured by reference must live until the blocking call returns.
        QTimer::singleShot(0, [answer] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no modal dialog of the expected kind is up";
            answer(dialog);
        });
    }

    // Members are destroyed in reverse order, so the window, with any sheet still hanging on it,
    // goes while the service still exists.
    WidgetInteraction service;
    QWidget window;
    QString folder;
};

TEST_F(WidgetInteractionTest, AnOpenPanelSheetTakesThePanelsPropertiesAndAnswersOK)
{
    OpenPanel panel;
    panel.allowsMultipleSelection = true;
    panel.showsHiddenFiles = true;
    panel.allowedFileTypes = {"Pictures"};
    panel.prompt = "Import";
    panel.message = "Select files to import";
    panel.title = "Import Files";
    panel.directory = folder;
    std::optional<PanelResult> answer;
    service.beginOpenPanel(panel, &window, [&](const PanelResult& result) { answer = result; });

    auto* dialog = window.findChild<PanelDialog*>();
    ASSERT_NE(dialog, nullptr) << "the sheet hangs on the parent window";
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->isVisible());
    // The tests reach into the panel by object names such as fileNameEdit and listView, which
    // belong to Qt's own file dialog. A native dialog would have no such children.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(dialog->filter() & QDir::Hidden);
    // "Pictures" resolves to the identifier public.jpeg and the extension png. The single filter
    // lists the bare png first, then the three extensions of the identifier: jpeg, jpg and jpe.
    EXPECT_EQ(dialog->nameFilters(), QStringList{"JPEG Image (*.png *.jpeg *.jpg *.jpe)"});
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Import");
    EXPECT_EQ(dialog->windowTitle(), "Import Files");
    // Both sides are made canonical because one folder can be reached by different paths, for
    // instance through a symbolic link, and would then differ as text.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder).canonicalPath());
    ASSERT_NE(dialog->messageLabel(), nullptr);
    EXPECT_EQ(dialog->messageLabel()->text(), "Select files to import");
    EXPECT_FALSE(answer) << "a sheet answers later, never inside the call";

    // Quoted names separated by spaces are the form in which Qt's file dialog takes several files
    // in its name field. The answer is checked directly after accept(), so the completion has to
    // run before that call returns.
    dialog->selectFile("\"a.jpg\" \"b.png\"");
    dialog->accept();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->response, ModalResponse::OK);
    EXPECT_EQ(answer->paths, (QStringList{folder + "/a.jpg", folder + "/b.png"}));
}

TEST_F(WidgetInteractionTest, FoldersAreChosenWhereThePanelAllowsThem)
{
    struct Case {
        bool files, folders, multiple;
        QString select;
        std::optional<QStringList> chosen;   // none: the panel stays up
    };
    // The second row mixes a folder and a file, and both come back in the order typed. The third
    // asks a panel of folders for a.jpg, which leaves it open without an answer. The first and
    // last show that a single folder is taken whether or not files are allowed too.
    const QList<Case> cases{
        {true, true, false, "Album", QStringList{"Album"}},
        {true, true, true, "\"Album\" \"a.jpg\"", QStringList{"Album", "a.jpg"}},
        {false, true, true, "\"a.jpg\"", std::nullopt},
        {false, true, false, "Album", QStringList{"Album"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select.toStdString());
        OpenPanel panel;
        panel.canChooseFiles = c.files;
        panel.canChooseDirectories = c.folders;
        panel.allowsMultipleSelection = c.multiple;
        panel.directory = folder;
        std::optional<PanelResult> answer;
        service.beginOpenPanel(panel, &window, [&](const PanelResult& result) { answer = result; });
        QPointer<PanelDialog> dialog = window.findChild<PanelDialog*>();
        ASSERT_TRUE(dialog);
        dialog->selectFile(c.select);
        dialog->accept();
        if (!c.chosen) {
            EXPECT_FALSE(answer);
            EXPECT_TRUE(dialog->isVisible());
            // The refusing panel has to be ended by hand, and this also shows that cancelling
            // completes with the Cancel response and no paths.
            dialog->reject();
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->response, ModalResponse::Cancel);
            EXPECT_TRUE(answer->paths.isEmpty());
        } else {
            ASSERT_TRUE(answer);
            QStringList expected;
            for (const QString& name : *c.chosen)
                expected << folder + '/' + name;
            EXPECT_EQ(answer->paths, expected);
        }
        // The finished panel is removed by a deferred delete, which waits in the event queue.
        // Delivering it now destroys the panel, so findChild in the next case cannot return the
        // old one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog) << "the finished panel goes away";
    }
}

// A panel that takes several items takes every quoted name typed into its
// field, as the user types them (key by key, the list following), then
// Return: names in the folder shown, whole paths, items of another folder.
TEST_F(WidgetInteractionTest, EveryQuotedNameTypedIntoAPanelOfSeveralItemsIsTaken)
{
    // A second folder beside the one shown, so that a whole path typed for c.txt has to be taken
    // as it stands and not looked up in the panel's folder.
    const QString other = m_sandbox.path("Other");
    ASSERT_TRUE(QDir().mkpath(other));
    // The temporary file object creates c.txt and closes it again when it is destroyed at the end
    // of this statement.
    QFile(other + "/c.txt").open(QIODevice::WriteOnly);
    struct Case {
        const char* what;
        QString typed;
        QStringList chosen;
    };
    // The expected paths follow the order of typing. In the third case the first path lies in the
    // folder shown and the second in Other, so one answer has to span two folders.
    const QList<Case> cases{
        {"two names", "\"a.jpg\" \"b.png\"", {folder + "/a.jpg", folder + "/b.png"}},
        {"two paths", '"' + folder + "/a.jpg\" \"" + folder + "/b.png\"", {folder + "/a.jpg", folder + "/b.png"}},
        {"a path here and one elsewhere", '"' + folder + "/notes.txt\" \"" + other + "/c.txt\"",
         {folder + "/notes.txt", other + "/c.txt"}},
        {"a file and a folder", "\"notes.txt\" \"Album\"", {folder + "/notes.txt", folder + "/Album"}},
        {"three names", "\"a.jpg\" \"b.png\" \"notes.txt\"", {folder + "/a.jpg", folder + "/b.png", folder + "/notes.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenPanel panel;
        panel.canChooseFiles = true;
        panel.canChooseDirectories = true;
        panel.allowsMultipleSelection = true;
        panel.directory = folder;
        std::optional<PanelResult> answer;
        const auto [dialog, field] = showWithNameField(panel, answer);
        ASSERT_TRUE(dialog);
        ASSERT_NE(field, nullptr);
        // Keys are sent one by one because QLineEdit reports edits by the user through a signal
        // that setText does not emit, so the list and the completer would not follow a text set in
        // one go.
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        // A panel that refused the names is reported with what its field holds, then rejected.
        // That fills the answer and finishes the panel, so it is not left open under the next
        // case.
        if (dialog && dialog->isVisible()) {
            ADD_FAILURE() << "the panel is still up with " << field->text().toStdString();
            dialog->reject();
        }
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->response, ModalResponse::OK);
        // Paths are cleaned before the comparison, so a doubled slash or a dot segment makes no
        // difference. The order of the items still counts.
        QStringList paths = answer->paths;
        for (QString& path : paths)
            path = QDir::cleanPath(path);
        EXPECT_EQ(paths, c.chosen);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A panel of one item given two quoted names says so and stays up with
// them, rather than choosing the first and dropping the other unsaid; one
// item is then taken.
TEST_F(WidgetInteractionTest, APanelOfOneItemTellsOfSeveralNamesTyped)
{
    OpenPanel panel;
    panel.canChooseFiles = true;
    panel.directory = folder;
    std::optional<PanelResult> answer;
    const auto [dialog, field] = showWithNameField(panel, answer);
    ASSERT_TRUE(dialog);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "\"a.jpg\" \"b.png\"");
    QString told;
    // The notice opens during the press of Return and blocks it, so its answer is queued before
    // the key is sent. By the time keyClick returns, the text has been copied and the box is
    // closed.
    whenShown<QMessageBox>([&](QMessageBox* box) {
        told = box->text();
        box->buttons().first()->click();
    });
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(told, "Only one item can be chosen here, and 2 names were typed. Type or select one of them.");
    ASSERT_TRUE(dialog && dialog->isVisible()) << "the panel stays up";
    EXPECT_FALSE(answer);
    // The typed text must survive the notice, so that the user can correct it instead of typing it
    // again.
    EXPECT_EQ(field->text(), "\"a.jpg\" \"b.png\"");
    // The same panel is now given one item. The earlier refusal must not keep it from completing
    // normally.
    dialog->selectFile(folder + "/b.png");
    dialog->accept();
    if (dialog && dialog->isVisible()) {
        ADD_FAILURE() << "the panel is still up with " << field->text().toStdString();
        dialog->reject();
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->response, ModalResponse::OK);
    ASSERT_EQ(answer->paths.size(), 1);
    EXPECT_EQ(QDir::cleanPath(answer->paths.first()), folder + "/b.png");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WidgetInteractionTest, ChosenAliasesStandForTheirItemsWhenThePanelResolvesThem)
{
    const QString alias = folder + "/a alias";
    ASSERT_TRUE(kxtest::writeAlias(alias, folder + "/a.jpg"));
    // With resolving on, choosing "a alias" answers with a.jpg; with it off, the answer is the
    // path of the alias itself.
    for (const bool resolves : {true, false}) {
        SCOPED_TRACE(resolves);
        OpenPanel panel;
        panel.resolvesAliases = resolves;
        panel.directory = folder;
        std::optional<PanelResult> answer;
        service.beginOpenPanel(panel, &window, [&](const PanelResult& result) { answer = result; });
        auto* dialog = window.findChild<PanelDialog*>();
        ASSERT_NE(dialog, nullptr);
        // The panel's setting is the inverse of Qt's option: resolving aliases means that
        // DontResolveSymlinks is off.
        EXPECT_EQ(dialog->testOption(QFileDialog::DontResolveSymlinks), !resolves);
        dialog->selectFile("a alias");
        dialog->accept();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->paths, QStringList{resolves ? folder + "/a.jpg" : alias});
        // The panel is deleted directly, so the next round finds its own panel under the window.
        // The pointer is still good here because no events have run since accept() to carry out a
        // deferred delete.
        delete dialog;
    }
}

// A panel given no folder opens in the user's home, not in the folder the
// program was started from.
TEST_F(WidgetInteractionTest, APanelWithoutAFolderOpensInTheHomeFolder)
{
    const QString started = QDir::currentPath();
    const QString elsewhere = m_sandbox.path("Elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The current folder is moved to a place that is neither the home folder nor the starting one,
    // so a panel that fell back on it would be told apart. It belongs to the whole process and is
    // put back before the checks.
    ASSERT_TRUE(QDir::setCurrent(elsewhere));
    OpenPanel open;
    SavePanel save;
    // A bare file name counts as relative to the current folder in Qt, so the save panel is given
    // one to show that it does not bring that folder back in.
    save.nameFieldStringValue = QStringLiteral("Untitled.plist");
    // The dialogs are only built, without a parent and without being shown, as the starting folder
    // is already settled at construction.
    const PanelDialog openDialog(open, nullptr);
    const PanelDialog saveDialog(save, nullptr);
    QDir::setCurrent(started);
    EXPECT_EQ(openDialog.directory().absolutePath(), QDir::homePath());
    EXPECT_EQ(saveDialog.directory().absolutePath(), QDir::homePath());
}

// A folder of applications and documents as the user meets it: packages
// (an application, a project document), a plain folder and a file.
class PackagePanelTest : public WidgetInteractionTest {
protected:
    void SetUp() override
    {
        // The window, sandbox and resolver of the base fixture must exist before the second folder
        // is added.
        WidgetInteractionTest::SetUp();
        apps = m_sandbox.path("Apps");
        // Making the innermost folder creates its parents too. Sample.app and Mine.kx4 are plain
        // directories on disk, and it is up to the panel to treat them as packages, while Projects
        // must stay an ordinary folder.
        for (const char* folder : {"Sample.app/Contents/MacOS", "Mine.kx4/Contents", "Projects/Old"})
            ASSERT_TRUE(QDir().mkpath(apps + '/' + folder));
        QFile info(apps + "/Sample.app/Contents/Info.plist");
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        QFile notes(apps + "/notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    }

    // An open panel of the File menu's kind on the folder, shown as a sheet.
    PanelDialog* open(const QStringList& types)
    {
        OpenPanel panel;
        panel.allowedFileTypes = types;
        panel.directory = apps;
        // The answer is a member shared by all panels of a test, so what an earlier one left is
        // cleared before the next begins.
        answer.reset();
        service.beginOpenPanel(panel, &window, [this](const PanelResult& result) { answer = result; });
        auto* dialog = window.findChild<PanelDialog*>();
        // The size is set before any item is located, because clicks are aimed at rectangles
        // measured in the list as laid out.
        if (dialog)
            dialog->resize(760, 520);
        return dialog;
    }

    static QAbstractItemView* listOf(PanelDialog* dialog)
    {
        // Qt's file dialog names its plain list listView and its view with columns treeView; the
        // clicks in these tests go to the plain list.
        return dialog->findChild<QAbstractItemView*>("listView");
    }

    // The row of the named item in the list, once the folder is read and laid out.
    static QModelIndex rowOf(QAbstractItemView* view, const QString& name)
    {
        // Polls with events running until the row both exists and has a rectangle to click. After
        // 5 seconds without success it returns an invalid index, so callers check it. The index is
        // not persistent: after the panel changes folder it must be looked up again.
        QModelIndex found;
        (void)QTest::qWaitFor([&] {
            // The root is read anew on each pass, since it can change while the dialog is still
            // settling on its folder.
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                const QModelIndex index = view->model()->index(row, 0, root);
                if (index.data().toString() == name && !view->visualRect(index).isEmpty()) {
                    found = index;
                    return true;
                }
            }
            return false;
        }, 5000);
        return found;
    }

    // A double click as the window system delivers it: a click, then the
    // second press as a double click.
    static void doubleClick(QAbstractItemView* view, const QModelIndex& index)
    {
        // visualRect answers in coordinates of the viewport, so the events go there and not to the
        // view. The point is taken once, before the first click, so that both presses land on the
        // same spot.
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    static QString shownFolder(PanelDialog* dialog)
    {
        return QDir(dialog->directory()).canonicalPath();
    }

    QString apps;
    // Filled by completions that capture the fixture itself, so it stays readable after the
    // function that opened the panel has returned.
    std::optional<PanelResult> answer;
};

TEST_F(PackagePanelTest, APackageIsChosenAsOneItemInEveryWayThePanelOffers)
{
    // Both kinds of package are allowed here, so the application and the project document can each
    // be chosen.
    const QStringList types{"com.apple.application-bundle", "com.tarnwell.kestrix4.document"};
    struct Way {
        const char* name;
        QString item;
        // Receives the panel, its list and the index of the item; each way uses just what it needs
        // and must leave the panel answered.
        std::function<void(PanelDialog*, QAbstractItemView*, const QModelIndex&)> choose;
    };
    const QList<Way> ways{
        {"selected, then Open", "Sample.app",
         [](PanelDialog* dialog, QAbstractItemView* view, const QModelIndex& index) {
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
             // A failed assertion in here leaves the lambda alone. The loop below then finds the
             // panel still up, reports that and rejects it.
             auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
             ASSERT_NE(buttons, nullptr);
             QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
         }},
        {"double click", "Sample.app",
         [](PanelDialog*, QAbstractItemView* view, const QModelIndex& index) { doubleClick(view, index); }},
        {"Return in the list", "Mine.kx4",
         [](PanelDialog*, QAbstractItemView* view, const QModelIndex& index) {
             // The item is made current without a click, so Return in the list is the one thing
             // that can choose it.
             view->setFocus();
             view->setCurrentIndex(index);
             QTest::keyClick(view, Qt::Key_Return);
         }},
        {"its path typed, then Return", "Sample.app",
         [this](PanelDialog* dialog, QAbstractItemView*, const QModelIndex&) {
             auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
             ASSERT_NE(field, nullptr);
             field->setFocus();
             // The path names a directory on disk, and a file dialog normally enters a directory
             // given this way. The panel has to take it as the answer instead.
             QTest::keyClicks(field, apps + "/Sample.app");
             QTest::keyClick(field, Qt::Key_Return);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QPointer<PanelDialog> dialog = open(types);
        ASSERT_TRUE(dialog);
        QAbstractItemView* view = listOf(dialog);
        ASSERT_NE(view, nullptr);
        const QModelIndex index = rowOf(view, way.item);
        ASSERT_TRUE(index.isValid());
        way.choose(dialog, view, index);
        // The folder shown goes into the message because it tells a panel that entered the package
        // from one that did not react.
        if (dialog && dialog->isVisible()) {
            ADD_FAILURE() << "the panel is still up, showing " << shownFolder(dialog).toStdString();
            dialog->reject();
        }
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->response, ModalResponse::OK);
        // The path ends at the package itself, with nothing inside it and no trailing slash.
        EXPECT_EQ(answer->paths, QStringList{apps + '/' + way.item});
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PackagePanelTest, PackagesShowTheirKindAndOnlyTheirContentsCommandEntersThem)
{
    // Just applications are allowed this time, so Mine.kx4 becomes the package of a type the panel
    // does not open.
    PanelDialog* dialog = open({"com.apple.application-bundle"});
    ASSERT_NE(dialog, nullptr);
    QAbstractItemView* view = listOf(dialog);
    const QModelIndex app = rowOf(view, "Sample.app");
    const QModelIndex document = rowOf(view, "Mine.kx4");
    const QModelIndex folder = rowOf(view, "Projects");
    ASSERT_TRUE(app.isValid() && document.isValid() && folder.isValid());
    // Column 2 of Qt's file system model holds the kind of each item. The test stops here on a
    // mismatch, because everything after it depends on the application being seen as a package.
    ASSERT_EQ(app.siblingAtColumn(2).data().toString(), "Application") << "the application shows as one item";
    EXPECT_EQ(document.siblingAtColumn(2).data().toString(), "Kestrix Document");
    // Sample.app holds Contents on disk, but the model reports no children, so a view has nothing
    // to open.
    EXPECT_FALSE(view->model()->hasChildren(app));
    EXPECT_TRUE(app.flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(document.flags() & Qt::ItemIsEnabled) << "a package of a type the panel does not open";
    auto* details = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(details, nullptr);
    // The width is measured in the view's own font, so the check holds whatever font the system
    // uses.
    EXPECT_GE(details->header()->sectionSize(2), details->fontMetrics().horizontalAdvance("Kestrix Document"))
        << "the kind shows in full";
    EXPECT_TRUE(hasContent(screenshot(dialog, "open-panel-packages")));

    // A package of another type is neither entered nor chosen.
    doubleClick(view, document);
    // The disabled row rules out a click, so the name is also given directly: accept() has to
    // refuse it without answering and without entering the package.
    dialog->selectFile(apps + "/Mine.kx4");
    dialog->accept();
    EXPECT_FALSE(answer);
    EXPECT_EQ(shownFolder(dialog), QDir(apps).canonicalPath());

    // A plain folder is still entered by a double click.
    doubleClick(view, folder);
    EXPECT_EQ(shownFolder(dialog), QDir(apps + "/Projects").canonicalPath());
    EXPECT_FALSE(answer);

    // Back up, and into the application only through its context menu.
    dialog->setDirectory(apps);
    // The folder was changed twice since the first lookup, so the item is found again instead of
    // reusing its old index.
    const QModelIndex again = rowOf(view, "Sample.app");
    ASSERT_TRUE(again.isValid());
    // The choice is set up before the event, because the menu is asked through the fixture's
    // interaction and not through the service under test. That interaction picks the entry by its
    // title and records the question, which is checked next.
    interaction().pick(PanelDialog::showPackageContentsTitle());
    const QPoint at = view->visualRect(again).center();
    // A context menu event carries the position twice, within the viewport and on the screen, and
    // both have to mean the same point.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &menu);
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions().first().menuTitles, QStringList{PanelDialog::showPackageContentsTitle()});
    EXPECT_EQ(shownFolder(dialog), QDir(apps + "/Sample.app").canonicalPath());
    EXPECT_TRUE(view->model()->hasChildren(view->rootIndex())) << "an opened package shows what it holds";
    // The field must be empty after entering, or the package's name would stand there as if it
    // were an item of the folder now shown.
    EXPECT_TRUE(dialog->findChild<QLineEdit*>("fileNameEdit")->text().isEmpty());
    EXPECT_TRUE(rowOf(view, "Contents").isValid());
    EXPECT_FALSE(answer);
    dialog->reject();
}

TEST_F(PackagePanelTest, AFolderChooserTakesFoldersButNoPackage)
{
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(multiple ? "several" : "one");
        OpenPanel panel;
        panel.canChooseFiles = false;
        panel.canChooseDirectories = true;
        panel.allowsMultipleSelection = multiple;
        panel.directory = apps;
        answer.reset();
        service.beginOpenPanel(panel, &window, [this](const PanelResult& result) { answer = result; });
        QPointer<PanelDialog> dialog = window.findChild<PanelDialog*>();
        ASSERT_TRUE(dialog);
        QAbstractItemView* view = listOf(dialog);
        const QModelIndex app = rowOf(view, "Sample.app");
        ASSERT_TRUE(app.isValid());
        // With files switched off the package is disabled, although on disk it is a directory like
        // Projects.
        EXPECT_FALSE(app.flags() & Qt::ItemIsEnabled);
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        // Typing the name goes around the disabled row, so accept() has to make the same judgement
        // on its own.
        field->setText("Sample.app");
        dialog->accept();
        EXPECT_FALSE(answer) << "an application is no folder to choose";
        // The refused name is removed so that the next accept() works from the selected folder and
        // not from the old text.
        field->clear();
        const QModelIndex folder = rowOf(view, "Projects");
        view->selectionModel()->select(folder, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        dialog->accept();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->paths, QStringList{apps + "/Projects"});
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WidgetInteractionTest, AnAppModalSavePanelWithAnAccessoryViewWaitsForItsAnswer)
{
    // The accessory lives in its window above the visible area until the panel takes it.
    auto* accessory = new QWidget(&window);
    accessory->setObjectName("exportOptions");
    auto* options = new QVBoxLayout(accessory);
    options->addWidget(new QLabel("Format:  JPEG", accessory));
    options->addWidget(new QCheckBox("Keep the original size", accessory));
    // At y -60 with a height of 60 the view ends exactly at the window's top edge, so none of it
    // shows. The same rectangle is expected back after the panel has ended.
    accessory->setGeometry(0, -60, 300, 60);
    QPointer<QWidget> guard(accessory);

    SavePanel panel;
    panel.title = "Export as an Image";
    panel.prompt = "Export";
    panel.nameFieldStringValue = "icon (16).jpg";
    panel.allowedFileTypes = {"jpg"};
    panel.canSelectHiddenExtension = true;
    panel.showsTagField = true;
    panel.tagNames = {"Red"};
    panel.directory = folder;
    panel.accessoryView = accessory;

    whenShown<PanelDialog>([&](PanelDialog* dialog) {
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly)) << "new folders may be made";
        // The bare extension jpg stays the only pattern, whereas the identifier public.jpeg brings
        // jpeg, jpg and jpe.
        EXPECT_EQ(dialog->nameFilters(), QStringList{"JPEG Image (*.jpg)"});
        EXPECT_EQ(dialog->defaultSuffix(), "jpg");
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Export");
        EXPECT_TRUE(dialog->isAncestorOf(accessory));
        // The box and the tag field exist because this panel asked for them; a panel that does not
        // ask has null for both.
        ASSERT_NE(dialog->hideExtensionBox(), nullptr);
        EXPECT_FALSE(dialog->hideExtensionBox()->isChecked());
        ASSERT_NE(dialog->tagField(), nullptr);
        EXPECT_EQ(dialog->tagField()->text(), "Red");
        dialog->resize(760, 560);
        const QImage shot = screenshot(dialog, "save-panel-with-accessory");
        EXPECT_TRUE(hasContent(shot));
        dialog->hideExtensionBox()->setChecked(true);
        // The spaces and the last comma test the splitting: "Red, Blue ," must give Red and Blue,
        // trimmed, with the empty piece at the end dropped.
        dialog->tagField()->setText("Red, Blue ,");
        dialog->accept();
    });
    // No parent window is given, which is why the queued function expects the panel to be modal to
    // the whole application. The call returns once that function has accepted the panel.
    const PanelResult answer = service.runSavePanel(panel, nullptr);
    EXPECT_EQ(answer.response, ModalResponse::OK);
    // Hiding the extension is passed on as a flag of its own and does not shorten the path.
    EXPECT_EQ(answer.paths, QStringList{folder + "/icon (16).jpg"});
    EXPECT_TRUE(answer.extensionHidden);
    EXPECT_EQ(answer.tagNames, (QStringList{"Red", "Blue"}));
    ASSERT_TRUE(guard) << "the panel's end must not delete the caller's view";
    EXPECT_EQ(accessory->parentWidget(), &window);
    EXPECT_EQ(accessory->geometry(), QRect(0, -60, 300, 60));
}

// An options view whose controls sit where its owner placed them, with no
// layout of its own, shows at its own size below the panel's fields, and
// the panel's type follows the format it chooses.
TEST_F(WidgetInteractionTest, AnAccessoryViewWithoutALayoutShowsAtItsOwnSizeAndChangesTheType)
{
    auto* accessory = new QWidget(&window);
    auto* format = new QLabel("Format", accessory);
    format->setGeometry(20, 20, 100, 20);
    auto* quality = new QCheckBox("Progressive JPEG", accessory);
    // The box covers y 84 to 104 of a view 105 high, so it is the first control to be cut off if
    // the panel squeezes the view.
    quality->setGeometry(132, 84, 220, 20);
    accessory->setGeometry(0, -105, 427, 105);
    // Noted before the panel takes the view. Without a layout the view gives Qt no size of its own
    // to work with, so the panel may have to set a minimum while it holds the view, and must undo
    // that.
    const QSize minimum = accessory->minimumSize();

    SavePanel panel;
    panel.directory = folder;
    panel.nameFieldStringValue = "icon.jpg";
    panel.allowedFileTypes = {"jpg"};
    panel.accessoryView = accessory;
    whenShown<PanelDialog>([&](PanelDialog* dialog) {
        dialog->resize(760, 560);
        // Lets the new size and the layout take effect before any geometry is read.
        QApplication::processEvents();
        EXPECT_TRUE(accessory->isVisible());
        EXPECT_GE(accessory->height(), 105);
        EXPECT_GE(accessory->width(), 427);
        EXPECT_TRUE(quality->isVisible());
        // mapTo turns the box's origin into coordinates of the dialog; the whole rectangle has to
        // lie inside, not just a corner.
        EXPECT_TRUE(dialog->rect().contains(QRect(quality->mapTo(dialog, QPoint(0, 0)), quality->size())))
            << "the last control shows inside the panel";
        // The view chooses another format: the filter and the name follow.
        dialog->changeAllowedTypes({"png"});
        ASSERT_EQ(dialog->nameFilters().size(), 1);
        EXPECT_TRUE(dialog->nameFilters().first().endsWith("(*.png)")) << dialog->nameFilters().first().toStdString();
        EXPECT_EQ(dialog->defaultSuffix(), "png");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // The old extension is replaced, not added to: icon.jpg becomes icon.png, not
        // icon.jpg.png.
        EXPECT_EQ(name->text(), "icon.png");
        dialog->accept();
    });
    const PanelResult answer = service.runSavePanel(panel, &window);
    EXPECT_EQ(answer.paths, QStringList{folder + "/icon.png"});
    EXPECT_EQ(accessory->parentWidget(), &window);
    EXPECT_EQ(accessory->geometry(), QRect(0, -105, 427, 105));
    EXPECT_EQ(accessory->minimumSize(), minimum) << "given back as it was";
}

TEST_F(WidgetInteractionTest, ASaveNameWithoutExtensionGetsTheAllowedOne)
{
    SavePanel panel;
    panel.directory = folder;
    panel.allowedFileTypes = {"public.png"};
    // This is the inverse of Qt's ReadOnly option: false sets it, and the default, as in the
    // export panel above, leaves it off.
    panel.canCreateDirectories = false;
    whenShown<PanelDialog>([&](PanelDialog* dialog) {
        EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
        EXPECT_EQ(dialog->hideExtensionBox(), nullptr);
        EXPECT_EQ(dialog->tagField(), nullptr);
        // The name has no extension, so the one that belongs to public.png is added and the answer
        // ends in picture.png.
        dialog->selectFile("picture");
        dialog->accept();
    });
    const PanelResult answer = service.runSavePanel(panel, &window);
    EXPECT_EQ(answer.paths, QStringList{folder + "/picture.png"});
}

// Quotation marks in a save name are part of the name, as the panel offers
// it or as the user types it, with its extension or given the panel's.
TEST_F(WidgetInteractionTest, ASaveNameWithQuotationMarksIsTakenAsItIs)
{
    struct Case {
        const char* typed;
        QString written;
    };
    // "Pictures" allows png, jpeg, jpg and jpe. The name ending in .log is kept although log is
    // not among them, while the name without an extension gets png, the first in the panel's
    // filter.
    const QList<Case> cases = {
        {"\"Sample\" - Wrapping Log.log", folder + "/\"Sample\" - Wrapping Log.log"},
        {"\"Sample\" - Wrapping Log", folder + "/\"Sample\" - Wrapping Log.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SavePanel panel;
        panel.directory = folder;
        panel.allowedFileTypes = {"Pictures"};
        panel.nameFieldStringValue = "\"Sample\" - Wrapping Log.log";
        whenShown<PanelDialog>([&](PanelDialog* dialog) {
            auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), "\"Sample\" - Wrapping Log.log") << "the name offered";
            field->setText(QString::fromUtf8(c.typed));
            dialog->accept();
        });
        const PanelResult answer = service.runSavePanel(panel, &window);
        EXPECT_EQ(answer.response, ModalResponse::OK);
        EXPECT_EQ(answer.paths, QStringList{c.written});
    }
}

TEST_F(WidgetInteractionTest, ASheetWhoseWindowGoesFirstStillCompletesAsCancelled)
{
    // The window has no parent, so the test owns it and can delete it with both sheets still open.
    auto* doomed = new QWidget;
    doomed->show();
    std::optional<PanelResult> panelAnswer;
    std::optional<AlertResult> alertAnswer;
    service.beginOpenPanel(OpenPanel{}, doomed, [&](const PanelResult& result) { panelAnswer = result; });
    Alert alert;
    alert.messageText = "Still there?";
    service.beginAlert(alert, doomed, [&](const AlertResult& result) { alertAnswer = result; });
    // Deleting the window takes its sheets along. No events run between here and the checks, so
    // both completions have to be called during the delete itself.
    delete doomed;
    ASSERT_TRUE(panelAnswer);
    EXPECT_EQ(panelAnswer->response, ModalResponse::Cancel);
    ASSERT_TRUE(alertAnswer);
    // This differs from closing the alert: a lone default button would then answer FirstButton,
    // but losing the window answers Abort.
    EXPECT_EQ(alertAnswer->response, ModalResponse::Abort) << "no button was pressed";
}

TEST_F(WidgetInteractionTest, AlertsAnswerByButtonPositionHiddenButtonsIncluded)
{
    auto* accessory = new QLineEdit("accessory text", &window);
    Alert alert;
    alert.messageText = "Use the internal release channel?";
    alert.informativeText = "Team ABCDE12345 will sign with the internal channel.";
    // Responses count the buttons as added, hidden ones included: Internal is the first, Hidden
    // the second and Cancel the third. The user sees two buttons, yet Cancel answers ThirdButton.
    alert.buttons = {{"Internal"}, {"Hidden", true}, {"Cancel"}};
    alert.style = Alert::Style::Critical;
    alert.showsSuppressionButton = true;
    alert.accessoryView = accessory;

    whenShown<AlertBox>([&](AlertBox* box) {
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->text(), alert.messageText);
        EXPECT_EQ(box->informativeText(), alert.informativeText);
        ASSERT_NE(box->checkBox(), nullptr);
        EXPECT_EQ(box->checkBox()->text(), "Do not show this message again");
        EXPECT_TRUE(box->isAncestorOf(accessory));
        QStringList shown;
        for (QAbstractButton* button : box->buttons()) {
            if (button->isVisible())
                shown << button->text();
        }
        EXPECT_EQ(shown.size(), 2);
        EXPECT_FALSE(shown.contains("Hidden"));
        // Return belongs to the first button and Escape to Cancel. The Escape key sent below
        // therefore has to give the response of Cancel.
        EXPECT_EQ(box->defaultButton()->text(), "Internal");
        EXPECT_EQ(box->escapeButton()->text(), "Cancel");
        const QImage shot = screenshot(box, "alert");
        EXPECT_TRUE(hasContent(shot));
        box->checkBox()->setChecked(true);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    const AlertResult answer = service.runAlert(alert, &window);
    EXPECT_EQ(answer.response, ModalResponse::ThirdButton) << "Cancel is the third button added";
    EXPECT_TRUE(answer.suppressionChecked);
    // The accessory belongs to the caller, so it has to be back under its first parent when the
    // alert is over.
    EXPECT_EQ(accessory->parentWidget(), &window);

    // As a sheet with a completion, the default button answers 1000.
    std::optional<AlertResult> later;
    Alert done;
    // No buttons are listed, so the alert supplies a single one, and Return presses it.
    done.messageText = "Done.";
    done.style = Alert::Style::Informational;
    service.beginAlert(done, &window, [&](const AlertResult& result) { later = result; });
    auto* box = window.findChild<AlertBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(later);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->response, ModalResponse::FirstButton);
}

// An alert closed by anything but one of its buttons (Escape, its window
// closed, a quit taking the loops down, the loop ending under it) answers
// its safe button, never the first one: a question left unanswered is no
// Import, Remove or Continue. Without a safe button it answers Abort, and
// Escape does nothing.
TEST_F(WidgetInteractionTest, AnAlertClosedWithoutAClickAnswersItsSafeButton)
{
    struct Shape {
        const char* name;
        QList<Alert::Button> buttons;
        int closed;   // the response of every close
    };
    // A button's values here are its title, whether it is hidden, its key and whether it is marked
    // safe. The safe button can be found by that mark, by the title Cancel or by the Escape key,
    // and a lone button serves as its own. Two ordinary buttons leave none, hence Abort.
    const QList<Shape> shapes = {
        {"Import, Don't Import (safe)", {{"Import"}, {"Don't Import", false, {}, true}}, ModalResponse::SecondButton},
        {"Cancel first", {{"Cancel"}, {"Save Anyway"}}, ModalResponse::FirstButton},
        {"Cancel last", {{"Trash Existing copies"}, {"Cancel"}}, ModalResponse::SecondButton},
        {"Escape's button", {{"Report"}, {"Not Now", false, "Escape"}}, ModalResponse::SecondButton},
        {"a hidden one between", {{"Internal"}, {"Hidden", true}, {"Cancel"}}, ModalResponse::ThirdButton},
        {"a lone OK", {}, ModalResponse::FirstButton},
        {"none safe", {{"Use default location"}, {"Use this folder"}}, ModalResponse::Abort},
    };
    struct Close {
        const char* name;
        // Closes the box; true when Escape left it up.
        std::function<bool(AlertBox*)> close;
    };
    // The first three act on the box itself, the last two on the loops around it. The second
    // returns the opposite of close(), so a box that refused to close would count as kept and fail
    // the check after runAlert.
    const QList<Close> closes = {
        {"Escape", [](AlertBox* box) {
             QTest::keyClick(box, Qt::Key_Escape);
             if (!box->isVisible())
                 return false;
             // With no safe button Escape does nothing; the window goes then.
             box->close();
             return true;
         }},
        {"its window closed", [](AlertBox* box) { return !box->close(); }},
        {"rejected", [](AlertBox* box) { box->reject(); return false; }},
        {"a quit's end of the modal loops", [](AlertBox*) { kx::ui::endModalLoops(); return false; }},
        {"the loop ended under it", [](AlertBox*) { QCoreApplication::exit(0); return false; }},
    };
    for (const Shape& shape : shapes) {
        Alert alert;
        alert.messageText = "Go on?";
        alert.buttons = shape.buttons;
        for (const Close& close : closes) {
            SCOPED_TRACE(std::string(shape.name) + ", " + close.name);
            bool escapeKept = false;
            whenShown<AlertBox>([&](AlertBox* box) { escapeKept = close.close(box); });
            EXPECT_EQ(service.runAlert(alert, &window).response, shape.closed);
            // Escape may leave the box up in one combination alone: the Escape way on a shape
            // whose closed response is Abort.
            EXPECT_EQ(escapeKept, std::string(close.name) == "Escape" && shape.closed == ModalResponse::Abort);
            // After an exit every later loop ends at once until the
            // application's own loop has run: it runs once, to end.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
            // As a sheet, the same; one waits on no loop of its own.
            if (std::string(close.name) == "the loop ended under it")
                continue;
            // The sheet's answer is checked right after the close, without running events. This
            // includes endModalLoops, which has to finish a sheet as well as an alert that waits.
            std::optional<AlertResult> later;
            service.beginAlert(alert, &window, [&](const AlertResult& result) { later = result; });
            auto* box = window.findChild<AlertBox*>();
            ASSERT_NE(box, nullptr);
            close.close(box);
            ASSERT_TRUE(later);
            EXPECT_EQ(later->response, shape.closed);
            // Removes the finished box, so that findChild in the next round does not return it.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The next runAlert starts a loop again, so any exit still in force is used up here in
            // the same way as before.
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        // A click is an answer, the first button's too.
        const QString firstTitle = alert.effectiveButtons().first().title;
        whenShown<AlertBox>([&firstTitle](AlertBox* box) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == firstTitle)
                    button->click();
        });
        EXPECT_EQ(service.runAlert(alert, &window).response, ModalResponse::FirstButton) << shape.name;
    }
}

// Alert texts are plain text: a tag in a name from outside shows as it is,
// in the message and in the informative text.
TEST_F(WidgetInteractionTest, AlertTextsArePlainText)
{
    Alert alert;
    alert.messageText = "Continue processing this request?";
    alert.informativeText = "Path:\n\"/tmp/<b>x</b><br>Packing: none (Auto-Pack is disabled)/A.app\"";
    MessageDialog dialog;
    dialog.message = "<i>Unable</i> to open";
    dialog.explanation = "<br>Sample.app";
    const auto check = [](QMessageBox* box, const QStringList& texts) {
        QStringList shown;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // Labels without text are passed over, since they have nothing that could be read as
            // markup.
            if (label->text().isEmpty())
                continue;
            // Left to detect the format itself, Qt would take texts with tags like these as rich
            // text, hide the tags and break the lines. The fixed format keeps each character
            // visible.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            shown << label->text();
        }
        for (const QString& text : texts)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString();
    };
    whenShown<AlertBox>([&](AlertBox* box) {
        check(box, {alert.messageText, alert.informativeText});
        box->reject();
    });
    service.runAlert(alert, &window);
    // The message dialog is a separate path through the service, so its two texts are checked in
    // the same way.
    whenShown<QMessageBox>([&](QMessageBox* box) {
        check(box, {dialog.message, dialog.explanation});
        box->reject();
    });
    service.showMessageDialog(dialog, &window);
}

// An alert of no window, begun while another window has the keyboard (an
// offer at start-up), takes the keyboard and keeps it while a window shows
// up behind it (the start window): its keys work without a click.
TEST_F(WidgetInteractionTest, AnAlertOfNoWindowTakesTheKeyboard)
{
    window.activateWindow();
    // Sets the active window inside the application directly. The test needs the other window to
    // be active first, or it could not show that the alert takes the keyboard over.
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);
    Alert offer;
    offer.messageText = "Possible crash";
    offer.buttons = {{"Report"}, {"Not Now", false, "Escape"}};
    std::optional<AlertResult> answer;
    service.beginAlert(offer, nullptr, [&](const AlertResult& result) { answer = result; });
    auto* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    // Activation arrives through events, so a short wait lets it settle here, and again after the
    // second window has been shown.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), box);
    auto later = std::make_shared<Window>();
    later->Show();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), box);
    // The key goes to whatever widget has the focus, not to the box directly; that proves the
    // keyboard really is inside the alert.
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->window(), box);
    QTest::keyClick(keys, Qt::Key_Escape);
    ASSERT_TRUE(answer);
    // "Not Now" carries the Escape key and is the second button, so Escape has to answer as that
    // button.
    EXPECT_EQ(answer->response, ModalResponse::SecondButton);
    later->Close();
}

TEST_F(WidgetInteractionTest, MessageDialogsAnswerTheirButtonKinds)
{
    MessageDialog dialog;
    dialog.title = "Kestrel";
    dialog.message = "Do you want to save changes?";
    dialog.actionButton.caption = "Save";
    // The second and third buttons are only made visible. "Don't Save" and "Cancel" are the
    // captions they carry when none is set.
    dialog.alternateButton.visible = true;
    dialog.cancelButton.visible = true;
    const QList<std::pair<QString, MessageDialog::Button>> presses{
        {"Save", MessageDialog::Button::Action},
        {"Don't Save", MessageDialog::Button::Alternate},
        {"Cancel", MessageDialog::Button::Cancel},
    };
    for (const auto& [caption, button] : presses) {
        // The caption is copied into the lambda by name because a structured binding cannot be
        // captured directly before C++20.
        whenShown<QMessageBox>([caption = caption, this](QMessageBox* box) {
            EXPECT_EQ(box->parentWidget(), &window);
            EXPECT_EQ(box->windowModality(), Qt::WindowModal);
            if (caption == "Save") {
                EXPECT_TRUE(hasContent(screenshot(box, "message-dialog")));
            }
            for (QAbstractButton* face : box->buttons()) {
                if (face->text() == caption)
                    face->click();
            }
        });
        EXPECT_EQ(service.showMessageDialog(dialog, &window), button) << caption.toStdString();
    }
}

// A question asked of a sheet (the account sheet's Verify failure) is a
// sheet of the sheet: centred on it, so on the document window, hanging from
// the sheet's top edge and in front of it, not centred over its fields.
TEST_F(WidgetInteractionTest, AQuestionOfASheetHangsFromTheSheetsTopEdge)
{
    auto document = std::make_shared<Window>();
    document->setTitle(QStringLiteral("Sample"));
    document->setBounds(100, 100, 800, 560);
    document->Show();
    auto sheet = std::make_shared<Window>();
    sheet->setType(Window::Type::Sheet);
    sheet->setBounds(0, 0, 500, 380);
    sheet->ShowWithin(*document);
    QApplication::processEvents();
    // The sheet's place is noted before any question is asked, as the measure for both boxes.
    const QRect hung = sheet->widget()->geometry();
    // The sheet was given x 0 and a width of 500, which would put its middle near 250. Showing it
    // within the document, which starts at 100 and is 800 wide, moves the middle to about 500.
    ASSERT_NEAR(hung.center().x(), document->widget()->geometry().center().x(), 3) << "the sheet is centred on its window";

    MessageDialog dialog;
    dialog.message = QStringLiteral("There was an error checking your username and password");
    // Counts the boxes that were really checked, so the test cannot pass if one of the queued
    // functions never got that far.
    int asked = 0;
    const auto check = [&](QWidget* box) {
        ++asked;
        EXPECT_EQ(box->window(), box);
        EXPECT_EQ(box->parentWidget(), sheet->widget()) << "in front of the sheet";
        // The frame is measured rather than the content, since with a title bar the content would
        // start lower than the box itself.
        const QRect at = box->frameGeometry();
        EXPECT_NEAR(at.center().x(), hung.center().x(), 1);
        EXPECT_EQ(at.top(), hung.top()) << "hanging from the sheet's top edge";
    };
    whenShown<QMessageBox>([&](QMessageBox* box) {
        check(box);
        box->buttons().first()->click();
    });
    service.showMessageDialog(dialog, sheet->widget());
    Alert alert;
    alert.messageText = dialog.message;
    whenShown<AlertBox>([&](AlertBox* box) {
        check(box);
        box->reject();
    });
    service.runAlert(alert, sheet->widget());
    EXPECT_EQ(asked, 2);

    // A question of a plain window stays where Qt puts it, over that window.
    whenShown<QMessageBox>([&](QMessageBox* box) {
        EXPECT_NE(box->frameGeometry().top(), document->widget()->geometry().top());
        box->buttons().first()->click();
    });
    service.showMessageDialog(dialog, document->widget());
    // The sheet is closed before the window it hangs on.
    sheet->Close();
    document->Close();
}

TEST_F(WidgetInteractionTest, AModalLoopEndsWhenItsWindowHides)
{
    QWidget sheet(&window, Qt::Window);
    sheet.setWindowTitle("Rename");
    bool closedInside = false;
    // runModal blocks, so the closing is queued beforehand. The test never shows the sheet or sets
    // its modality itself; both must have been done by runModal when the timer fires.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
        closedInside = sheet.close();
    });
    service.runModal(&sheet);
    EXPECT_TRUE(closedInside);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(WidgetInteractionTest, AFrameworkModalWindowReturnsWhenItCloses)
{
    // ShowModal waits through the installed interaction, so one with real widgets is put in place
    // for this test.
    Interaction::install(std::make_shared<WidgetInteraction>());
    auto modal = std::make_shared<Window>(Window::Type::ModalDialog);
    bool modalInside = false;
    QTimer::singleShot(0, [&] {
        // Both states end with the loop, so they are read inside it and checked after ShowModal
        // returns.
        modalInside = modal->isModal() && modal->widget()->isVisible();
        modal->Close();
    });
    modal->ShowModal();
    EXPECT_TRUE(modalInside);
    EXPECT_TRUE(modal->isClosed());
}

TEST_F(WidgetInteractionTest, APoppedUpMenuAnswersThePickedAction)
{
    QMenu menu;
    menu.addAction("Reveal");
    QAction* remove = menu.addAction("Remove");
    int fired = 0;
    // Counts the triggers to show that the pick fires the action once, and that handing it back as
    // the return value does not fire it again.
    QObject::connect(remove, &QAction::triggered, [&] { ++fired; });
    QTimer::singleShot(0, [&] {
        menu.setActiveAction(remove);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    EXPECT_EQ(service.popUpMenu(&menu, &window, QPoint(10, 20), nullptr), remove);
    EXPECT_EQ(fired, 1);
    // The same menu closed by Escape has no pick, so the answer is null.
    QTimer::singleShot(0, [&] { QTest::keyClick(&menu, Qt::Key_Escape); });
    EXPECT_EQ(service.popUpContextMenu(&menu, &window, QPoint(5, 5)), nullptr);
}

TEST(PanelTypes, TypeNamesBecomeExtensions)
{
    // This test has no fixture around it, so it sets its own resolver and has to clear it at the
    // end.
    TypeNames::setResolver([](const QString& name) {
        if (name == "Icon Manifest")
            return ResolvedType{{"com.example.manifest"}, {".iconmanifest"}, false};
        return ResolvedType{{name}, {}, false};
    });
    struct Case {
        QStringList names;
        bool any;
        QStringList extensions;
    };
    const QList<Case> cases{
        {{}, true, {}},
        {{"????"}, true, {}},
        {{"jpg", "????"}, true, {}},
        {{"jpg"}, false, {"jpg"}},
        {{"public.jpeg"}, false, {"jpeg", "jpg", "jpe"}},
        {{"Icon Manifest"}, false, {"iconmanifest"}},
        {{"public.png", "PNG"}, false, {"png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(", ").toStdString());
        const PanelTypes types = resolvePanelTypes(c.names);
        EXPECT_EQ(types.any, c.any);
        EXPECT_EQ(types.extensions, c.extensions);
    }
    // A general type covers many formats, so the test looks for well-known members, and for one
    // that must be absent, instead of comparing the whole list.
    const PanelTypes images = resolvePanelTypes({"public.image"});
    for (const char* extension : {"png", "jpeg", "tiff", "icns", "gif"})
        EXPECT_TRUE(images.extensions.contains(extension)) << extension;
    EXPECT_FALSE(images.extensions.contains("txt"));
    TypeNames::setResolver({});
}

// The administrator prompt: the default text for a blank prompt, the user's
// name filled in, the password hidden; OK grants, Cancel does not.
TEST_F(WidgetInteractionTest, TheAuthorizationPromptAsksForANameAndAHiddenPassword)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        whenShown<QDialog>([&](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Authorization");
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            const bool explained = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
                return label->text().startsWith("An application wants to make changes.");
            });
            EXPECT_TRUE(explained);
            // The name field comes first and the password second in the order found; the checks
            // and the typing below rely on that.
            const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
            ASSERT_EQ(fields.size(), 2);
            // Holds without the variable too, since an unset one reads as an empty string, which
            // an empty field equals.
            EXPECT_EQ(fields[0]->text(), qEnvironmentVariable("USER"));
            EXPECT_EQ(fields[1]->echoMode(), QLineEdit::Password);
            fields[0]->setText("admin");
            QTest::keyClicks(fields[1], "secret");
            if (ok) {
                EXPECT_TRUE(hasContent(screenshot(dialog, "authorization-prompt")));
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        // Two spaces count as a blank prompt, which brings up the default text checked above.
        const AuthorizationResult answer = service.requestAuthorization("  ", &window);
        EXPECT_EQ(answer.granted, ok);
        // The name "admin" is typed in both rounds, so the empty name after Cancel shows that a
        // refused prompt hands nothing back.
        EXPECT_EQ(answer.name, ok ? QString("admin") : QString());
    }
}

} // namespace
} // namespace kx::ui
