// The property-list editor window: file and document mode, saving as XML
// (read back by plistlib), the close question and fade, column widths, the
// toolbar and its add pull-down, import and export, the menu commands.
#include "app/tools/editors/NSDictionaryEditorWindow.h"

#include "app/controls/chrome/NSSearchToolbarItem.h"
#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/chrome/RadoToolbarDelegate.h"
#include "app/controls/wrappers/NSSearchField.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/core/services/MainMenuBar.h"
#include "app/tools/plisteditor/copyHackedListbox.h"
#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "platform/ui/interaction/AlertBox.h"

#include "tests/app/tools/editors/EditorWindowFixture.h"
#include "tests/support/Program.h"
#include "tests/support/Plistlib.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/ManualClock.h"
#include "platform/core/NumberText.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QPushButton>

#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace plistlib = kxtest::plistlib;
using Button = kxtest::ScriptedInteraction::Button;

// Drives the property-list editor window on files in a sandbox and checks the outcome from
// outside, with plistlib for the contents and stat, file and getfattr for what lies on disk. The
// usual path is fixture(), which writes a list, then opened(), which reads it and shows a window
// bound to it, then add() or the editor for a change, then performSave(), a menu command or
// Event_CancelClose(). Answers to panels and alerts are queued on interaction() before the call
// that asks, because the question is answered inside that call. Save notices travel on a bus with
// a manual clock, so m_listener has them only after deliver().
class PropertyListWindowTest : public kxtest::EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // What start-up does: toolbar item requests reach the window.
        RadoToolbarDelegate::hack();
        Tarnkit::installInteractionDialogs();
        // Closing a window stores its column widths under this key, and the next window takes them
        // up, so a test starts with none stored.
        kx::ns::UserDefaults::standard().removeObjectForKey(NSDictionaryEditorWindow::kColumnWidthsKey);
        twNotificationCenter::listen(m_listener, {NSDictionaryEditorWindow::kSavedNotification});
    }
    void TearDown() override
    {
        // The listener goes first, so a notice delivered while the rest is taken down does not
        // reach it.
        twNotificationCenter::stopListening(m_listener.get());
        Tarnkit::removeInteractionDialogs();
        EditorWindowTest::TearDown();
    }
    // The text is a Python expression that plistlib writes out, so the input does not come from
    // the program's own writer, whose mistakes its own reader might share. A failed write is noted
    // but still returns the item, since an ASSERT cannot stand in a function with a result.
    kx::FileItem fixture(const QString& name, const QString& python, plistlib::Format format = plistlib::Format::Xml)
    {
        const QString path = m_sandbox.path(name);
        EXPECT_TRUE(plistlib::write(path, python, format));
        return kx::FileItem(path);
    }
    // As the open-document handling makes it: the dictionary read, then the file.
    NSDictionaryEditorWindow* opened(const kx::FileItem& file, bool locked = false)
    {
        // The kind of dictionary decides whether the list can be edited: an NSDictionary makes a
        // locked window with its add menu off, an NSMutableDictionary an editable one. The mutable
        // arm is converted by hand because both arms of ?: must have one type. The error text is
        // not looked at.
        QString error;
        std::shared_ptr<Foundation::NSDictionary> dictionary =
            locked ? Foundation::NSDictionary::createWithFile(file, error)
                   : std::shared_ptr<Foundation::NSDictionary>(Foundation::NSMutableDictionary::createWithFile(file));
        // Callers do not own this window: they close it or leave it to TearDown, and none deletes
        // it.
        NSDictionaryEditorWindow* window = NSDictionaryEditorWindow::open(dictionary, file);
        window->Show();
        // Showing a window queues events in Qt; handling them here lets a test look at a window
        // that has settled.
        QCoreApplication::processEvents();
        return window;
    }
    // Choosing a row is itself the command. Row 1 adds a string, 2 a number, 3 a boolean, 5 a
    // dictionary and 6 an array; rows 0 and 4 add nothing. New entries are named in the order they
    // come, "Untitled # 1", "Untitled # 2" and so on, and a new number holds 127, the value many
    // tests look for on disk.
    static void add(NSDictionaryEditorWindow& window, int row) { window.addMenu().setSelectedRowIndex(row); }
    // The -b option leaves the file name out of the answer. Without it a name such as
    // "binary.plist" could satisfy a search for "binary" whatever the file holds.
    static QString fileKind(const kx::FileItem& file)
    {
        QProcess tool;
        tool.start(QStringLiteral("file"), {QStringLiteral("-b"), file.nativePath()});
        tool.waitForFinished();
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    // Keeps bare addresses to compare which dictionary and which window a notice came from. They
    // hold nothing alive, so a test may count or compare them but must not follow them after the
    // window has gone.
    struct Listener : twNotificationListener {
        void notificationReceived(const QString&, const kx::Variant& value, const kx::Variant& sender) override
        {
            values << Foundation::NSDictionary::fromVariant(value).get();
            senders << sender.toObject<kx::ui::Window>().get();
        }
        QList<Foundation::NSDictionary*> values;
        QList<kx::ui::Window*> senders;
    };
    std::shared_ptr<Listener> m_listener = std::make_shared<Listener>();
};

// Saved in the format it came in (a binary file stays binary, as its
// subtitle says), by Save and by Save As.
TEST_F(PropertyListWindowTest, AFileOpensWithItsFormatAndIsSavedInIt)
{
    const struct {
        const char* name;
        plistlib::Format format;
        const char* subtitle;
        const char* kind;
    } cases[] = {
        {"binary.plist", plistlib::Format::Binary, "Binary Property List", "Apple binary property list"},
        {"text.plist", plistlib::Format::Xml, "XML Property List", "XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the questions of the case before, so that the check for none after Save speaks
        // of this case.
        interaction().clear();
        const kx::FileItem file = fixture(QString::fromLatin1(c.name), QStringLiteral("{'Name': 'Sample'}"), c.format);
        NSDictionaryEditorWindow* window = opened(file);
        EXPECT_EQ(window->title(), QString::fromLatin1(c.name));
        EXPECT_EQ(window->subtitle(), QString::fromLatin1(c.subtitle));
        EXPECT_TRUE(window->addMenu().enabled());
        EXPECT_FALSE(window->isDocumentMode());

        // Row 2 adds the number 127 as "Untitled # 1". The save then has something new to write,
        // and the old "Name" beside it shows that the rest of the list was kept.
        add(*window, 2);
        EXPECT_TRUE(window->contentsChanged());
        EXPECT_TRUE(command(*window, QStringLiteral("FileSave")));
        EXPECT_TRUE(interaction().questions().isEmpty()) << "the bound file needs no panel";
        EXPECT_FALSE(window->contentsChanged());
        EXPECT_TRUE(fileKind(file).contains(QString::fromLatin1(c.kind))) << fileKind(file).toStdString();
        const QJsonObject read = plistlib::readWithTypes(file.nativePath());
        EXPECT_EQ(read.value(QStringLiteral("Name")).toString(), QStringLiteral("Sample"));
        EXPECT_EQ(read.value(QStringLiteral("Untitled # 1")).toInt(), 127);
        EXPECT_EQ(window->subtitle(), QString::fromLatin1(c.subtitle));
        // Save As goes to a path with no file yet, so the format found there must come from the
        // window's list and not from a file being replaced.
        const kx::FileItem copy(m_sandbox.path(QStringLiteral("copy-") + QString::fromLatin1(c.name)));
        interaction().answerPanel(chosen(copy.nativePath()));
        EXPECT_TRUE(command(*window, QStringLiteral("FileSaveAs")));
        EXPECT_TRUE(fileKind(copy).contains(QString::fromLatin1(c.kind))) << fileKind(copy).toStdString();
        EXPECT_EQ(window->subtitle(), QString::fromLatin1(c.subtitle));
        window->Close();
    }
    deliver();
    // Two cases with one Save and one Save As each make four notices. They arrive only now because
    // the bus waits for the clock that deliver() moves.
    EXPECT_EQ(m_listener->values.size(), 4);
}

// A change another program made to the open file since it was read is
// noticed before Save writes over it: Return (Cancel is the default button)
// keeps the other program's file and the edit, Save Anyway writes the
// window's; its own save is no change of another program's.
TEST_F(PropertyListWindowTest, AChangeMadeByAnotherProgramIsNoticedBeforeSaveWritesOverIt)
{
    const kx::FileItem file = fixture(QStringLiteral("changed.plist"), QStringLiteral("{'Name': 'Sample'}"));
    NSDictionaryEditorWindow* window = opened(file);
    // The time the window saw on reading, taken before the other program's write so that a later
    // one can be set with certainty.
    const QDateTime read = QFileInfo(file.nativePath()).fileTime(QFileDevice::FileModificationTime);
    ASSERT_TRUE(plistlib::write(file.nativePath(), QStringLiteral("{'Name': 'Theirs'}")));
    QFile touched(file.nativePath());
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // A rewrite this soon may carry the same time stamp as the read. Moving it seven seconds on
    // makes the change visible by date however fast the test runs. setFileTime needs the file to
    // be open, hence the QFile around it.
    ASSERT_TRUE(touched.setFileTime(read.addSecs(7), QFileDevice::FileModificationTime));
    touched.close();

    add(*window, 2);
    // The first button is Cancel, so the save gives up and returns false; the next lines check
    // that neither the file nor the edit was touched by it.
    interaction().respond(kx::ui::ModalResponse::FirstButton);
    EXPECT_FALSE(window->performSave(false));
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions().last().alert.messageText,
              QStringLiteral("The property list \"changed.plist\" was changed by another application."));
    {
        // The first button is the one Return presses.
        const kx::ui::AlertBox box(interaction().questions().last().alert, nullptr);
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(box.escapeButton(), static_cast<QAbstractButton*>(box.defaultButton()));
    }
    EXPECT_EQ(plistlib::read(file.nativePath()).toObject().value(QStringLiteral("Name")).toString(), QStringLiteral("Theirs"));
    EXPECT_TRUE(window->contentsChanged());

    // The edit is still in the window, so the same save is tried again, now answered with the
    // second button.
    interaction().respond(kx::ui::ModalResponse::SecondButton);
    EXPECT_TRUE(window->performSave(false));
    EXPECT_EQ(interaction().questions().last().alert.buttons.value(1).title, QStringLiteral("Save Anyway"));
    // "Sample" in place of "Theirs" shows that the window's whole list was written and not merged
    // with the other program's.
    const QJsonObject written = plistlib::read(file.nativePath()).toObject();
    EXPECT_EQ(written.value(QStringLiteral("Name")).toString(), QStringLiteral("Sample"));
    EXPECT_EQ(written.value(QStringLiteral("Untitled # 1")).toInt(), 127);
    // The save just made gave the file a new time too. Unless the window takes that as its own
    // state, this next save would ask a third question.
    add(*window, 2);
    EXPECT_TRUE(window->performSave(false));
    EXPECT_EQ(interaction().questions().size(), 2) << "its own save asks nothing the next time";
    window->Close();
}

// A file the user may not change (read-only though their own; another
// user's, made so by root only, whom the kernel lets write anything: the
// window goes by the mode bits and owner) opens " - Locked", and Save asks
// first: Cancel keeps the file and the edit, Save As… saves elsewhere,
// Overwrite replaces it keeping its mode and owner, read back by stat.
TEST_F(PropertyListWindowTest, AFileTheUserMayNotChangeOpensLockedAndSaveAsksFirst)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool another;
    };
    // Two ways to be kept from a file: one's own without the write bit (0444), and another user's
    // that its owner may write (0644). The second looks writable by the owner bits alone, so the
    // owner must be looked at as well.
    const Case cases[] = {{"ReadOnly.plist", 0444, false}, {"Theirs.plist", 0644, true}};
    for (const Case& c : cases) {
        if (c.another && ::geteuid() != 0)
            continue;   // only root can give a file to another user
        SCOPED_TRACE(c.name);
        const kx::FileItem file = fixture(QString::fromLatin1(c.name), QStringLiteral("{'Name': 'Sample'}"));
        const QByteArray path = QFile::encodeName(file.nativePath());
        if (c.another) {
            ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        // Mode and owner before any save, as one line of text that the line printed after
        // Overwrite must equal.
        const QString stated = kxtest::runProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a %U"),
                                                                          file.nativePath()}).outText();
        // Here the lock comes from the file and not from the dictionary, which is mutable. The
        // window therefore takes edits in spite of its title, unlike one opened with the second
        // argument true, whose add menu is off.
        NSDictionaryEditorWindow* window = opened(file);
        EXPECT_EQ(window->title(), QString::fromLatin1(c.name) + QStringLiteral(" - Locked"));

        add(*window, 2);
        // Cleared before the save, so the single question counted below is the one about the lock.
        interaction().clear();
        interaction().respond(kx::ui::ModalResponse::FirstButton);
        EXPECT_FALSE(window->performSave(false));
        ASSERT_EQ(interaction().questions().size(), 1);
        const kx::ui::Alert asked = interaction().questions().last().alert;
        EXPECT_EQ(asked.messageText, QStringLiteral("The property list \"%1\" is locked.").arg(QString::fromLatin1(c.name)));
        ASSERT_EQ(asked.buttons.size(), 3);
        EXPECT_EQ(asked.buttons[0].title, QStringLiteral("Cancel"));
        EXPECT_EQ(asked.buttons[1].title, QStringLiteral("Save As\u2026"));
        EXPECT_EQ(asked.buttons[2].title, QStringLiteral("Overwrite"));
        EXPECT_FALSE(plistlib::read(file.nativePath()).toObject().contains(QStringLiteral("Untitled # 1")));
        EXPECT_TRUE(window->contentsChanged());

        const QString copy = m_sandbox.path(QStringLiteral("Copy of ") + QString::fromLatin1(c.name));
        // Two answers in the order they are asked for: the alert's second button leads to Save As,
        // whose panel then takes the path.
        interaction().respond(kx::ui::ModalResponse::SecondButton);
        interaction().choose({copy});
        EXPECT_TRUE(window->performSave(false));
        EXPECT_TRUE(plistlib::read(copy).toObject().contains(QStringLiteral("Untitled # 1")));
        // Saving elsewhere must leave the locked file without the new entry.
        EXPECT_FALSE(plistlib::read(file.nativePath()).toObject().contains(QStringLiteral("Untitled # 1")));
        window->setContentsChanged(false);
        window->Close();

        // A new window on the locked file, which still has its first content, to try the third
        // answer.
        window = opened(file);
        add(*window, 2);
        interaction().respond(kx::ui::ModalResponse::ThirdButton);
        EXPECT_TRUE(window->performSave(false));
        EXPECT_TRUE(plistlib::read(file.nativePath()).toObject().contains(QStringLiteral("Untitled # 1")));
        EXPECT_EQ(kxtest::runProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a %U"), file.nativePath()})
                      .outText(),
                  stated);
        EXPECT_EQ(window->title(), QString::fromLatin1(c.name) + QStringLiteral(" - Locked")) << "it is kept from changes still";
        window->Close();
    }
    // The user's own writable file asks nothing.
    const kx::FileItem own = fixture(QStringLiteral("Own.plist"), QStringLiteral("{'Name': 'Sample'}"));
    NSDictionaryEditorWindow* window = opened(own);
    EXPECT_EQ(window->title(), QStringLiteral("Own.plist"));
    add(*window, 2);
    // Forgets the questions of the locked files, so that the check for none is about the user's
    // own file.
    interaction().clear();
    EXPECT_TRUE(window->performSave(false));
    EXPECT_TRUE(interaction().questions().isEmpty());
    window->Close();
}

// Overwrite of another user's file, which the saver may not write: a file
// of the saver's own takes its place, and the window says what it could not
// keep of the old one's, naming the owner and group. Only root can give a
// file to another user, so root makes it and the save runs as nobody.
TEST_F(PropertyListWindowTest, AnOverwriteThatCouldNotKeepTheOwnerAndGroupSaysSo)
{
    // This test runs in two parts. The first, without the variable, needs root: it makes another
    // user's file and starts the test again as nobody with the variable naming the folder. That
    // second run finds the variable set, skips this block and does the save.
    const QByteArray scene = qgetenv("KXTEST_SCENE");
    if (scene.isEmpty()) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can give a file to another user (run as root, the test makes one and saves it as "
                            "nobody)";
        // The second run owns this folder and so may put a new file in it, although it may not
        // write the file lying there. That is what makes replacing possible where writing in place
        // is not.
        const kxtest::ReachableFolder folder(65534, 0755);
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("Theirs.plist"));
        ASSERT_TRUE(plistlib::write(path, QStringLiteral("{'Name': 'Sample'}")));
        // An owner and group other than the saver's, so that the replacement cannot keep them. The
        // message checked further down shows the same 54323 for both.
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 54323, 54323), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        kxtest::ranAgainAsNobody({QStringLiteral("KXTEST_SCENE=") + folder.path()}, {});
        // Back in the first run: the saved file is read again here, so a second run that did no
        // save at all would be noticed.
        EXPECT_TRUE(plistlib::read(path).toObject().contains(QStringLiteral("Untitled # 1")));
        return;
    }
    // The variable holds the path as bytes, so it is decoded the way file names are before it
    // joins a QString.
    const kx::FileItem file(QFile::decodeName(scene) + QStringLiteral("/Theirs.plist"));
    NSDictionaryEditorWindow* window = opened(file);
    EXPECT_EQ(window->title(), QStringLiteral("Theirs.plist - Locked"));
    add(*window, 2);
    interaction().clear();
    // The third button of the question about a locked file is Overwrite.
    interaction().respond(kx::ui::ModalResponse::ThirdButton);
    EXPECT_TRUE(window->performSave(false));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().last().message,
              QStringLiteral("The property list \"Theirs.plist\" was saved without its owner \"54323\" and its group "
                             "\"54323\"."));
    EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith(
        QStringLiteral("You may not write the file where it is, so the save put a file of your own in its place")))
        << interaction().dialogs().last().explanation.toStdString();
    // Numbers are asked for with %u and %g, so no account name is needed. The mode is still the
    // old 644, while owner and group are now the saver's, as the message said.
    EXPECT_EQ(kxtest::runProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a %u %g"), file.nativePath()})
                  .outText()
                  .trimmed(),
              QStringLiteral("644 65534 65534"));
    // A save that kept it all says nothing.
    add(*window, 2);
    interaction().clear();
    // The file on disk is the saver's own since the first save, so this one has nothing to lose
    // and brings up no box.
    EXPECT_TRUE(window->performSave(false));
    EXPECT_TRUE(interaction().dialogs().isEmpty());
    window->Close();
}

// A list with a second name is saved into the file itself: the other name
// sees the change and the inode stays; its extended attributes stay too.
TEST_F(PropertyListWindowTest, SaveWritesAFileWithAnotherNameInPlaceAndKeepsItsAttributes)
{
    const kx::FileItem file = fixture(QStringLiteral("Linked.plist"), QStringLiteral("{'Name': 'Sample'}"));
    const QString other = m_sandbox.path(QStringLiteral("Other name.plist"));
    // A hard link gives one file two names. A save that wrote a new file and renamed it over the
    // first name would leave the old content under this one.
    ASSERT_EQ(::link(QFile::encodeName(file.nativePath()).constData(), QFile::encodeName(other).constData()), 0);
    // Sets an extended attribute on the file itself, which a file made anew would not have unless
    // the save copied it.
    ASSERT_TRUE(kxtest::runProgram(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.note"),
                                                               QStringLiteral("-v"), QStringLiteral("kept"), file.nativePath()})
                    .ok());
    // Prints the inode, the number of names and the mode. A replaced file would show another inode
    // and a count of 1 instead of 2, so one comparison of the text covers both.
    auto stated = [&] {
        return kxtest::runProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%i %h %a"), file.nativePath()})
            .outText();
    };
    const QString before = stated();
    NSDictionaryEditorWindow* window = opened(file);
    add(*window, 2);
    EXPECT_TRUE(window->performSave(false));
    // Read by the other name, because the name the window saved to would show the change after a
    // replacement too.
    EXPECT_TRUE(plistlib::read(other).toObject().contains(QStringLiteral("Untitled # 1")));
    EXPECT_EQ(stated(), before);
    // The --only-values option prints the bare value, so the output can be compared with "kept" as
    // it stands. It is asked of the other name, which must lead to the same file.
    EXPECT_EQ(kxtest::runProgram(QStringLiteral("getfattr"), {QStringLiteral("--only-values"), QStringLiteral("-n"),
                                                             QStringLiteral("user.note"), other})
                  .out,
              "kept");
    window->Close();
}

// A full volume: the box names the file and says it was not changed, not
// where the new content was being staged; the file keeps its bytes.
TEST_F(PropertyListWindowTest, AFullVolumeLeavesTheFileAsItWasAndSaysSo)
{
    const kx::FileItem file = fixture(QStringLiteral("Full.plist"), QStringLiteral("{'Name': 'Sample'}"));
    QFile in(file.nativePath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The bytes are kept, not the parsed list, so that a rewrite with the same meaning but another
    // layout would count as a change. The closed QFile is opened again for the second reading.
    const QByteArray before = in.readAll();
    in.close();
    NSDictionaryEditorWindow* window = opened(file);
    add(*window, 2);
    // The hook is asked about an operation by name and answers with an errno value, where 0 lets
    // it go on. Failing just "write" with ENOSPC acts out a full volume while the rest of the save
    // runs as usual.
    kx::FileItem::setFaultHook([](const QString& operation, const QString&) { return operation == QLatin1String("write") ? ENOSPC : 0; });
    EXPECT_FALSE(window->performSave(false));
    // The hook is set for the whole class, not for this window, so it is taken off at once, before
    // the checks and any later save.
    kx::FileItem::setFaultHook(nullptr);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("There was a problem saving to the file \"Full.plist\"."));
    const QString explanation = interaction().dialogs().first().explanation;
    EXPECT_TRUE(explanation.startsWith(QStringLiteral("\"Full.plist\" was not changed: "))) << explanation.toStdString();
    // The box does name the file's own path, so this check relies on the sandbox lying outside the
    // temporary folder.
    EXPECT_FALSE(explanation.contains(QDir::tempPath())) << explanation.toStdString();
    EXPECT_FALSE(explanation.contains(QStringLiteral("(A Document Being Saved)"))) << explanation.toStdString();
    EXPECT_TRUE(explanation.contains(QStringLiteral("No space left on device: ") + file.nativePath())) << explanation.toStdString();
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), before);
    EXPECT_TRUE(window->contentsChanged());
    window->Close();
}

// A file that gives a key twice opens with a word naming the key.
TEST_F(PropertyListWindowTest, AKeyGivenTwiceIsNamedOnOpening)
{
    const QString path = m_sandbox.path(QStringLiteral("twice.plist"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
              "<key>CFBundleName</key><string>First</string>\n<key>CFBundleName</key><string>Second</string>\n"
              "</dict></plist>\n");
    out.close();
    NSDictionaryEditorWindow* window = opened(kx::FileItem(path));
    // The box comes up while the window opens, so it is there without any command.
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("The property list \"twice.plist\" holds a key more than once."));
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        QStringLiteral("The key \"CFBundleName\" appears 2 times in the dictionary at the top level (the last on line 4)")))
        << interaction().dialogs().first().explanation.toStdString();
    window->Close();

    interaction().clear();
    opened(fixture(QStringLiteral("once.plist"), QStringLiteral("{'CFBundleName': 'Only'}")))->Close();
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

// A list in Latin-1 opens with every character, and its save, in UTF-8,
// says so once; one whose text macOS refuses opens nothing and says why,
// naming the key.
TEST_F(PropertyListWindowTest, AListInAnotherEncodingSaysOnceThatItIsSavedInUtf8AndABadOneOpensNothing)
{
    const QString path = m_sandbox.path(QStringLiteral("latin.plist"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // toLatin1 makes the accented letter a single byte, as the declared encoding requires; in
    // UTF-8 it would be two. Reading the file as UTF-8 would therefore lose the letter.
    out.write(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<plist version=\"1.0\"><dict>\n"
                                "<key>Name</key><string>caf\u00e9</string>\n</dict></plist>\n")
                  .toLatin1());
    out.close();
    NSDictionaryEditorWindow* window = opened(kx::FileItem(path));
    // Opening says nothing about the encoding, since nothing on disk has changed yet; the word
    // comes with the save.
    EXPECT_TRUE(interaction().dialogs().isEmpty());
    // The first save turns the file into UTF-8 and says so. The second finds it in UTF-8 already,
    // which is why one box is counted after two saves.
    for (int save = 0; save < 2; ++save) {
        add(*window, 2);
        EXPECT_TRUE(command(*window, QStringLiteral("FileSave")));
    }
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("The property list \"latin.plist\" is now saved in UTF-8."));
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(QStringLiteral("It was in ISO-8859-1;")));
    EXPECT_EQ(plistlib::readWithTypes(path).value(QStringLiteral("Name")).toString(), QString::fromUtf8("caf\u00e9"));
    window->Close();

    QString reason;
    const QString bad = m_sandbox.path(QStringLiteral("bad.plist"));
    QFile badOut(bad);
    ASSERT_TRUE(badOut.open(QIODevice::WriteOnly));
    // The value starts with digits on purpose: a reader that stopped at the first letter would
    // take it for 12. The bad entry is the third line of the text, which the message must name.
    badOut.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                 "<key>KXWord</key><integer>12abc</integer>\n</dict></plist>\n");
    badOut.close();
    // The form with a second argument gives back an empty pointer and puts the reason in that
    // argument, with no window and no box involved.
    EXPECT_FALSE(Foundation::NSMutableDictionary::createWithFile(kx::FileItem(bad), reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("bad.plist, line 3: \"12abc\" under KXWord is not an integer"))) << reason.toStdString();
}

// Integers above 2^63 - 1 (plistlib's file) come back from a Save with no
// edit as the same unsigned values, in XML and in binary.
TEST_F(PropertyListWindowTest, UnsignedIntegersSurviveASaveUnchanged)
{
    // 2**63 is one more than the largest signed 64-bit number, and 2**64 - 1 would read as -1 if
    // its bits were taken as signed. The lowest signed value, -2**63, stands beside them to show
    // that a negative number is not turned into a large positive one.
    for (const plistlib::Format format : {plistlib::Format::Xml, plistlib::Format::Binary}) {
        SCOPED_TRACE(format == plistlib::Format::Xml ? "XML" : "binary");
        const kx::FileItem file = fixture(QStringLiteral("wide.plist"),
                                          QStringLiteral("{'top': 2**63, 'max': 2**64 - 1, 'min': -2**63}"), format);
        NSDictionaryEditorWindow* window = opened(file);
        // Marked by hand because there is no edit, so the save writes the numbers just as they
        // were read.
        window->setContentsChanged(true);
        ASSERT_TRUE(window->performSave(false));
        // Python prints the values and the text is compared, since a QJsonValue cannot hold these
        // unsigned numbers exactly: 2**64 - 1 as a double becomes 2**64. Sorting by key puts max
        // before min before top.
        EXPECT_EQ(kxtest::plistlib::run(QStringLiteral("print(sorted(plistlib.load(open(sys.argv[1], 'rb')).items()))"),
                                        {file.nativePath()})
                      .outText(),
                  QStringLiteral("[('max', 18446744073709551615), ('min', -9223372036854775808), ('top', 9223372036854775808)]\n"));
        window->Close();
    }
}

// Save As into a folder that takes no new file: the reason is named and
// nothing of the failed save is left anywhere.
TEST_F(PropertyListWindowTest, SaveAsIntoAFolderThatRefusesNamesTheCauseAndLeavesNothing)
{
    // Root may write into a folder whatever its mode, so a run as root hands the test to a second
    // run as nobody and ends here. In that second run the call gives false and the test goes on.
    if (kxtest::ranAgainAsNobody())
        return;
    const kx::FileItem file = fixture(QStringLiteral("Settings.plist"), QStringLiteral("{'Name': 'Sample'}"));
    NSDictionaryEditorWindow* window = opened(file);
    add(*window, 2);
    const QString locked = m_sandbox.path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // The folder can be read and entered but has no write bit for anyone, so a new file in it is
    // refused.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther));
    // Taken just before the save and with hidden names included, so that a staging file left
    // behind shows up as a difference.
    const QStringList temporary = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    interaction().answerPanel(chosen(locked + QStringLiteral("/Copy.plist")));
    // What the command returns is not whether the save worked: it is true here, where the save
    // fails, and true again after a Save As that succeeds in a later test. The box and the files
    // tell the outcome.
    EXPECT_TRUE(command(*window, QStringLiteral("FileSaveAs")));
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    EXPECT_EQ(interaction().dialogs().last().message, QStringLiteral("There was a problem saving to the file \"Copy.plist\"."));
    EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith(
        QStringLiteral("\"Copy.plist\" was not made: its folder takes no new file (Permission denied)")))
        << interaction().dialogs().last().explanation.toStdString();
    EXPECT_EQ(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), temporary);
    EXPECT_TRUE(QDir(locked).isEmpty());
    // The window must not move to the new path until the write has worked. Otherwise the next Save
    // would go to a file that does not exist.
    EXPECT_EQ(window->file().nativePath(), file.nativePath()) << "still bound to its file";
    EXPECT_TRUE(window->contentsChanged());
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    window->setContentsChanged(false);
    window->Close();
}

// File > Save as the user chooses it: the item of the window's own bar,
// enabled as a menu about to show enables it, then triggered as a click does.
TEST_F(PropertyListWindowTest, ItsOwnMenusSaveWritesTheFileAndClearsTheEditedMark)
{
    const kx::FileItem file = fixture(QStringLiteral("Settings.plist"), QStringLiteral("{'Name': 'Sample'}"));
    NSDictionaryEditorWindow* window = opened(file);
    // The mark the window adds to its caption while there are changes. Reading the caption of the
    // widget checks what the user sees and not just the flag.
    const QString edited = QString::fromUtf8(kx::ui::Window::kEditedMark);
    EXPECT_FALSE(window->widget()->windowTitle().endsWith(edited));
    add(*window, 2);
    EXPECT_TRUE(window->widget()->windowTitle().endsWith(edited)) << window->widget()->windowTitle().toStdString();

    kx::ui::MenuBar* bar = window->menuBar();
    ASSERT_NE(bar, nullptr);
    // Does what an opening menu does. It must come before the trigger, because a QAction that has
    // been disabled ignores trigger().
    bar->updateEnabling();
    kx::ui::MenuItem* save = bar->findByName(QStringLiteral("FileSave"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->Enabled());
    save->action()->trigger();
    EXPECT_TRUE(interaction().questions().isEmpty());
    EXPECT_EQ(plistlib::readWithTypes(file.nativePath()).value(QStringLiteral("Untitled # 1")).toInt(), 127);
    EXPECT_FALSE(window->contentsChanged());
    // The caption is the title and the subtitle joined by a dash. Comparing it whole also shows
    // that the mark is gone.
    EXPECT_EQ(window->widget()->windowTitle(), QStringLiteral("Settings.plist \u2014 XML Property List"));
    window->Close();
}

// A number added from the toolbar takes the real typed into it as written,
// in the form the list shows numbers in, under a locale whose decimal
// separator is a comma too (set here, whatever the machine's is).
TEST_F(PropertyListWindowTest, ANumberAddedFromTheToolbarKeepsTheRealTypedIntoIt)
{
    // A QLocale made without arguments copies the default in force, so this holds the one to go
    // back to.
    const QLocale before;
    const QLocale german(QLocale::German, QLocale::Germany);
    // Both are changed, the program's own number locale and Qt's default, so that a conversion
    // through either one meets the decimal comma.
    kx::setNumberLocale(german);
    QLocale::setDefault(german);
    const kx::FileItem file = fixture(QStringLiteral("Info.plist"), QStringLiteral("{'Name': 'Sample'}"));
    NSDictionaryEditorWindow* window = opened(file);
    add(*window, 2);
    embedableDictionaryEditor& editor = window->editor();
    copyHackedListbox& list = *editor.editor();
    // The entry just added is the last row; the check on its name stops the test before another
    // entry is edited by mistake.
    const int row = list.lastIndex();
    ASSERT_EQ(list.cell(row, 0), QStringLiteral("Untitled # 1"));
    // Acts out typing in two cells, first the name and then the value. The order of the steps
    // matters: the text goes into the cell, cellEdited says that it was typed, and
    // Event_CellAction then stores it.
    for (const auto& [column, text] : {std::pair{0, QStringLiteral("KXReal")}, std::pair{1, QStringLiteral("2.5")}}) {
        list.setCell(row, column, text);
        editor.cellEdited = true;
        list.Event_CellAction(row, column);
    }
    // A German locale writes this number as "2,5" and may take the point for a thousands mark,
    // which would give 25. The point must come through both the list and the file.
    EXPECT_EQ(list.cell(row, 1), QStringLiteral("2.5"));
    ASSERT_TRUE(command(*window, QStringLiteral("FileSave")));
    EXPECT_EQ(plistlib::pythonValue(file.nativePath()), QStringLiteral("{'KXReal': 2.5, 'Name': 'Sample'}"));
    window->Close();
    QLocale::setDefault(before);
    // No value means no locale set by hand, which undoes the German one for later tests.
    kx::setNumberLocale(std::nullopt);
}

// The last part checks the file name that the save and export panels propose, which is worked out
// from the window's title.
TEST_F(PropertyListWindowTest, LockedAndTinyFilesAndSuggestedNames)
{
    const kx::FileItem locked = fixture(QStringLiteral("Info.plist"), QStringLiteral("{'A': 1}"));
    NSDictionaryEditorWindow* window = opened(locked, true);
    EXPECT_EQ(window->title(), QStringLiteral("Info.plist - Locked"));
    EXPECT_FALSE(window->addMenu().enabled());

    // Three bytes are fewer than the eight of the "bplist00" a binary list starts with, though
    // they begin the same way. The window must not look past the end of such a file, and calls it
    // XML.
    const kx::FileItem tiny(m_sandbox.path(QStringLiteral("tiny.plist")));
    QFile out(tiny.nativePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("bpl");
    out.close();
    // The dictionary is handed over ready made, since these three bytes are no list that could be
    // read; the window looks at the file for its subtitle.
    NSDictionaryEditorWindow* small = NSDictionaryEditorWindow::open(Foundation::NSMutableDictionary::createWithCapacity(1), tiny);
    EXPECT_EQ(small->subtitle(), QStringLiteral("XML Property List"));

    // " - Locked" is dropped where ".plist" stands before it, as in the second row. In the third
    // row it is kept as part of the name and ".plist" is added, giving "Settings - Locked.plist".
    const struct {
        const char* title;
        const char* suggested;
    } names[] = {
        {"Info.plist", "Info.plist"},
        {"Info.plist - Locked", "Info.plist"},
        {"Settings - Locked", "Settings - Locked.plist"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.title);
        interaction().clear();
        // The title alone is changed and the window stays bound to Info.plist, so the "Settings"
        // proposed in the third case must come from the title.
        window->setTitle(QString::fromLatin1(n.title));
        interaction().cancelPanel();
        // A cancelled panel makes performSave give false. The panel's setup is recorded all the
        // same, and that is what is read here.
        EXPECT_FALSE(window->performSave(true));
        ASSERT_EQ(interaction().questions().size(), 1);
        EXPECT_EQ(interaction().questions().first().savePanel.nameFieldStringValue, QString::fromLatin1(n.suggested));
        // The export opens a panel of its own, so it needs a second cancel in the queue.
        interaction().cancelPanel();
        EXPECT_TRUE(command(*window, QStringLiteral("FileExport")));
        EXPECT_EQ(interaction().questions().last().savePanel.nameFieldStringValue, QString::fromLatin1(n.suggested));
        EXPECT_EQ(interaction().questions().last().savePanel.message, QStringLiteral("Export Current Property List"));
    }
}

TEST_F(PropertyListWindowTest, SaveAsBindsAnotherFileButNotTheSameOneByALink)
{
    const kx::FileItem file = fixture(QStringLiteral("Settings.plist"), QStringLiteral("{'A': 1}"));
    const kx::FileItem link(m_sandbox.path(QStringLiteral("Link.plist")));
    // On Unix QFile::link makes a symbolic link, so the two paths differ as text but lead to one
    // file.
    ASSERT_TRUE(QFile::link(file.nativePath(), link.nativePath()));
    NSDictionaryEditorWindow* window = opened(file);

    interaction().answerPanel(chosen(link.nativePath()));
    EXPECT_TRUE(window->performSave(true));
    // A window that compared just the paths would now be bound to Link.plist and change its title.
    EXPECT_EQ(window->file().nativePath(), file.nativePath()) << "the same file by a link stays bound as it was";
    EXPECT_EQ(window->title(), QStringLiteral("Settings.plist"));

    const kx::FileItem other(m_sandbox.path(QStringLiteral("Other.plist")));
    interaction().answerPanel(chosen(other.nativePath()));
    EXPECT_TRUE(command(*window, QStringLiteral("FileSaveAs")));
    EXPECT_EQ(window->file().nativePath(), other.nativePath());
    // Save As to a file of its own moves the window there: the file, the title and the subtitle
    // must change together, so that the next Save goes where the title says.
    EXPECT_EQ(window->title(), QStringLiteral("Other.plist"));
    EXPECT_EQ(window->subtitle(), QStringLiteral("XML Property List"));
    EXPECT_EQ(plistlib::read(other.nativePath()).toObject().value(QStringLiteral("A")).toInt(), 1);
}

// Saving in this mode posts a notice with the document's own dictionary and writes no file.
TEST_F(PropertyListWindowTest, DocumentModeEditsTheDocumentsObjectAndSavesOverTheBus)
{
    const std::shared_ptr<Foundation::NSMutableDictionary> documents = Foundation::NSMutableDictionary::createWithCapacity(1);
    NSDictionaryEditorWindow* window = NSDictionaryEditorWindow::edit(documents);
    window->Show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isDocumentMode());
    // The addresses are compared, not the contents: an equal copy would pass a comparison of keys,
    // yet edits made to it would not reach the document.
    EXPECT_EQ(window->editor().dictionary().get(), documents.get());

    add(*window, 1);
    EXPECT_TRUE(documents->hasKey(QStringLiteral("Untitled # 1"))) << "edited in place";
    EXPECT_TRUE(window->contentsChanged());
    for (bool saveAs : {false, true}) {
        window->setContentsChanged(true);
        // In this mode performSave gives false even when it has done its work, and the cleared
        // mark is the sign of success. A caller must not take false for a failure here.
        EXPECT_FALSE(window->performSave(saveAs));
        EXPECT_FALSE(window->contentsChanged());
    }
    EXPECT_TRUE(interaction().questions().isEmpty()) << "nothing is written, nothing asked";
    deliver();
    // One notice for the Save and one for the Save As. The sender is checked too, since a receiver
    // may have several editor windows to tell apart.
    ASSERT_EQ(m_listener->values.size(), 2);
    EXPECT_EQ(m_listener->values.first(), documents.get());
    EXPECT_EQ(m_listener->senders.first(), window);

    // A changed document window closes without a question and posts nothing.
    setReduceMotion(true);
    add(*window, 3);
    // The result answers "stop the close?", so false lets the window go.
    EXPECT_FALSE(window->Event_CancelClose(false));
    EXPECT_TRUE(interaction().dialogs().isEmpty());
    deliver();
    // The count is the same as before the close, which shows that closing does not go through the
    // save notice.
    EXPECT_EQ(m_listener->values.size(), 2);
}

// Edits a document-mode window closes with, alone or at quit, go to the
// document at once (typed XML applied first), never dropped; XML that cannot
// be read keeps the window open with the reason.
TEST_F(PropertyListWindowTest, DocumentModeHandsUnsavedEditsToTheDocumentAtClose)
{
    setReduceMotion(true);
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "at quit" : "closed alone");
        interaction().clear();
        const std::shared_ptr<Foundation::NSMutableDictionary> documents =
            Foundation::NSMutableDictionary::createWithCapacity(1);
        // Counts how often the window hands its edits over. The function refers to this local
        // variable, so the window has to be closed before the round ends.
        int taken = 0;
        NSDictionaryEditorWindow* window = NSDictionaryEditorWindow::edit(documents, [&] { ++taken; });
        window->Show();
        QCoreApplication::processEvents();
        // With no change there is nothing to hand over: the window may close and the function is
        // not called.
        EXPECT_FALSE(window->Event_CancelClose(quitting)) << "unchanged";
        EXPECT_EQ(taken, 0) << "nothing to hand over";

        window->editor().setView(1);
        kx::ui::TextArea& xml = *window->editor().xmlEditor();
        xml.setText(QStringLiteral("<plist><dict><key>broken"));
        // Setting the text from code is followed by the change event a user's typing would bring,
        // so that the editor knows of XML waiting to be read.
        xml.Event_TextChange();
        window->setContentsChanged(true);
        // True keeps the window open. The XML is read before anything is handed over, so text that
        // breaks off inside a key leaves the count at 0 and the document as it was.
        EXPECT_TRUE(window->Event_CancelClose(quitting)) << "kept open";
        EXPECT_EQ(taken, 0);
        ASSERT_EQ(interaction().dialogs().size(), 1);
        EXPECT_TRUE(interaction().dialogs().first().message.startsWith(
            QStringLiteral("There was a error processing the XML values.\n\n")));

        xml.setText(QStringLiteral("<plist version=\"1.0\"><dict><key>Typed</key><string>yes</string></dict></plist>"));
        xml.Event_TextChange();
        // The same window closes once the text is good. The typed XML goes into the dictionary
        // first and the function is called after that, so the document already has the new key.
        EXPECT_FALSE(window->Event_CancelClose(quitting));
        EXPECT_EQ(taken, 1);
        EXPECT_TRUE(documents->hasKey(QStringLiteral("Typed"))) << "the typed XML is the document's";
        EXPECT_FALSE(window->contentsChanged());
        EXPECT_EQ(interaction().dialogs().size(), 1) << "the editor asks nothing more: the document will";
        window->Close();
    }
}

TEST_F(PropertyListWindowTest, ClosingAsksInFileModeAndStoresTheColumnWidths)
{
    // keptOpen is what Event_CancelClose gives back, and true has two meanings here: the user
    // cancelled, or a fade has begun and the window will close itself when it ends. While quitting
    // there is no fade, even with animation on, because the program cannot wait for it.
    const struct {
        const char* name;
        Button answer;
        bool quitting;
        bool animation;
        bool keptOpen;
        bool saved;
    } cases[] = {
        {"don't save, fade", Button::Alternate, false, true, true, false},
        {"don't save, no animation", Button::Alternate, false, false, false, false},
        {"cancel", Button::Cancel, false, true, true, false},
        {"save while quitting", Button::Action, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setReduceMotion(!c.animation);
        interaction().clear();
        const kx::FileItem file = fixture(QStringLiteral("close.plist"), QStringLiteral("{'A': 1}"));
        NSDictionaryEditorWindow* window = opened(file);
        add(*window, 3);
        // Closing the window of the case before stored its widths. Without this removal the check
        // on the stored value could pass through that old one.
        kx::ns::UserDefaults::standard().removeObjectForKey(NSDictionaryEditorWindow::kColumnWidthsKey);
        interaction().press(c.answer);
        EXPECT_EQ(window->Event_CancelClose(c.quitting), c.keptOpen);
        ASSERT_EQ(interaction().dialogs().size(), 1);
        EXPECT_EQ(interaction().dialogs().first().message,
                  QStringLiteral("Do you want to save changes made to the Property List \"close.plist\"?"));
        EXPECT_EQ(plistlib::read(file.nativePath()).toObject().contains(QStringLiteral("Untitled # 1")), c.saved);
        const bool cancelled = c.answer == Button::Cancel;
        // The widths are stored with every answer here except Cancel, so the value must be empty
        // exactly when the user cancelled.
        EXPECT_EQ(kx::ns::UserDefaults::standard().stringForKey(NSDictionaryEditorWindow::kColumnWidthsKey).isEmpty(),
                  cancelled);
        if (c.keptOpen && !cancelled) {
            // The fade runs on the manual clock; 310 milliseconds take it past its end without a
            // real wait.
            clock.advanceMilliseconds(310);
            EXPECT_TRUE(window->isClosed());
            // The close that follows the fade must not ask again, although the edit was never
            // saved.
            EXPECT_EQ(interaction().dialogs().size(), 1) << "no second question";
        }
        window->setContentsChanged(false);
        window->Close();
    }

    // The widths come back at the next open; a blank value is ignored.
    kx::ns::UserDefaults::standard().removeObjectForKey(NSDictionaryEditorWindow::kColumnWidthsKey);
    // The widths a window has with nothing stored, kept to compare with the last window below.
    const QString standard = opened(fixture(QStringLiteral("plain.plist"), QStringLiteral("{}")))->editor().editorColumnWidths();
    kx::ns::UserDefaults::standard().setString(QStringLiteral("200, *"), NSDictionaryEditorWindow::kColumnWidthsKey);
    NSDictionaryEditorWindow* next = opened(fixture(QStringLiteral("next.plist"), QStringLiteral("{}")));
    // Just the first column is compared: "200, *" cut at the comma gives "200", while "*" leaves
    // the second width open.
    EXPECT_EQ(next->editor().editorColumnWidths().section(QLatin1Char(','), 0, 0).trimmed(), QStringLiteral("200"));
    // Three spaces are not an empty string, so a plain test for empty would let them through as
    // widths.
    kx::ns::UserDefaults::standard().setString(QStringLiteral("   "), NSDictionaryEditorWindow::kColumnWidthsKey);
    NSDictionaryEditorWindow* blank = opened(fixture(QStringLiteral("blank.plist"), QStringLiteral("{}")));
    EXPECT_EQ(blank->editor().editorColumnWidths(), standard);
}

// Also checks that the list and XML views stay in step with the switch, and that the rows of the
// add menu give the right types on disk.
TEST_F(PropertyListWindowTest, TheToolbarHoldsAddModeAndSearch)
{
    NSDictionaryEditorWindow* window = opened(fixture(QStringLiteral("Bar.plist"), QStringLiteral("{'Zeta': 1, 'Alpha': 2}")));
    kx::ui::NativeToolbar* native = window->DictionaryEditorToolBar21().nativeToolbar();
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->count(), 3);
    EXPECT_EQ(native->itemAt(2)->itemIdentifier(), NSDictionaryEditorWindow::kSearchItemIdentifier);
    EXPECT_EQ(window->toolbarStyle(), 3);
    EXPECT_EQ(window->addMenu().width(), 40);
    EXPECT_EQ(window->addMenu().RowValueAt(0), QString());
    EXPECT_EQ(window->tbViewMode().width(), 60);
    EXPECT_EQ(window->tbViewMode().segmentHelpTag(0), QStringLiteral("List View"));
    EXPECT_EQ(window->tbViewMode().segmentHelpTag(1), QStringLiteral("XML View"));
    EXPECT_EQ(window->tbViewMode().segmentWidth(1), 30);
    ASSERT_FALSE(window->searchItems().empty());
    QCoreApplication::processEvents();
    screenshot(window->widget(), QStringLiteral("plist-window-list"));

    // The switch and the editor's view follow each other.
    window->tbViewMode_Action(1);
    EXPECT_EQ(window->editor().currentView, 1);
    // Now from the other side: the editor changes its view and the switch must follow. If either
    // one failed to tell the other, the toolbar would show the wrong view.
    window->editor().setView(0);
    EXPECT_EQ(window->tbViewMode().selectedSegmentIndex(), 0);
    window->editor().toggleView();
    EXPECT_EQ(window->tbViewMode().selectedSegmentIndex(), 1);
    QCoreApplication::processEvents();
    screenshot(window->widget(), QStringLiteral("plist-window-xml"));
    // Back to the list view, so that the entries added next do not have to pass through the XML
    // text.
    window->editor().setView(0);

    // Rows that are no type add nothing.
    for (int row : {0, 4})
        add(*window, row);
    EXPECT_FALSE(window->contentsChanged());
    // Row 4 is passed over because it adds nothing. The types are Python's own names, as plistlib
    // reads them back.
    const struct {
        int row;
        const char* type;
    } rows[] = {{1, "str"}, {2, "int"}, {3, "bool"}, {5, "dict"}, {6, "list"}};
    for (const auto& r : rows)
        add(*window, r.row);
    ASSERT_TRUE(window->performSave(false));
    const QJsonObject read = plistlib::readWithTypes(window->file().nativePath());
    const QJsonObject types = read.value(QStringLiteral("__types__")).toObject();
    // The names count the entries and not the menu rows: "Untitled # 4" comes from row 5 and must
    // be a dict. The two rows that added nothing must not have used up a number.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(types.value(QStringLiteral("Untitled # %1").arg(i + 1)).toString(), QString::fromLatin1(rows[i].type)) << i;
    EXPECT_EQ(read.value(QStringLiteral("Untitled # 1")).toString(), QStringLiteral("Hello there"));
    EXPECT_EQ(read.value(QStringLiteral("Untitled # 3")).toBool(), true);
}

TEST_F(PropertyListWindowTest, SaveAppliesPendingXmlAndRefusesBadXml)
{
    const kx::FileItem file = fixture(QStringLiteral("Xml.plist"), QStringLiteral("{'A': 1}"));
    NSDictionaryEditorWindow* window = opened(file);
    window->editor().setView(1);
    kx::ui::TextArea& xml = *window->editor().xmlEditor();
    // The new text has "B" and no "A", so a file shows at a glance whether it was written before
    // or after the typed XML was applied.
    xml.setText(QStringLiteral("<plist version=\"1.0\"><dict><key>B</key><integer>2</integer></dict></plist>"));
    xml.Event_TextChange();
    // The export takes the dictionary as it is, without the typed text.
    const kx::FileItem exported(m_sandbox.path(QStringLiteral("Exported.plist")));
    interaction().answerPanel(chosen(exported.nativePath()));
    // False here although the file was written, so the result again does not say whether the
    // export worked.
    EXPECT_FALSE(command(*window, QStringLiteral("FileExport")));
    EXPECT_TRUE(plistlib::read(exported.nativePath()).toObject().contains(QStringLiteral("A")));
    EXPECT_EQ(window->file().nativePath(), file.nativePath()) << "an export binds nothing";

    // performSave reads the XML still waiting in the text area before it writes; otherwise the
    // file would get the old dictionary with "A".
    EXPECT_TRUE(window->performSave(false));
    EXPECT_TRUE(plistlib::read(file.nativePath()).toObject().contains(QStringLiteral("B")));

    // Marked again by hand after the good save cleared it, so that the last check shows the failed
    // save leaving the mark on.
    window->setContentsChanged(true);
    xml.setText(QStringLiteral("<plist><dict><key>broken"));
    xml.Event_TextChange();
    // The text breaks off inside a key. The save stops before writing, and the text stays for the
    // user to mend.
    EXPECT_FALSE(window->performSave(false));
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    EXPECT_TRUE(interaction().dialogs().last().message.startsWith(QStringLiteral("There was a error processing the XML values.\n\n")));
    EXPECT_TRUE(window->contentsChanged());
}

TEST_F(PropertyListWindowTest, ImportAppendsOrReplacesAndMarksTheWindow)
{
    const kx::FileItem incoming = fixture(QStringLiteral("Incoming.plist"), QStringLiteral("{'Shared': 'new', 'Extra': 5}"));
    const kx::FileItem empty = fixture(QStringLiteral("Empty.plist"), QStringLiteral("{}"));
    const struct {
        const char* name;
        kx::FileItem file;
        Button answer;
        // The keys are listed in alphabetical order because the result is sorted before it is
        // compared.
        QStringList keys;
        bool marked;
    } cases[] = {
        {"append", incoming, Button::Alternate, {"Extra", "Own", "Shared"}, true},
        {"replace with nothing", empty, Button::Action, {}, true},
        {"cancel", incoming, Button::Cancel, {"Own", "Shared"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        interaction().clear();
        NSDictionaryEditorWindow* window = opened(fixture(QStringLiteral("Target.plist"), QStringLiteral("{'Shared': 'old', 'Own': 1}")));
        // The file panel is answered first and then the question: Alternate appends, Action
        // replaces, Cancel leaves the list alone.
        interaction().answerPanel(chosen(c.file.nativePath()));
        interaction().press(c.answer);
        command(*window, QStringLiteral("FileImport"));
        EXPECT_EQ(interaction().questions().first().openPanel.message, QStringLiteral("Import Property List"));
        ASSERT_EQ(interaction().dialogs().size(), 1);
        EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Would you like to append or replace?"));
        QStringList keys = window->editor().dictionary()->nativeDictionary()->keys();
        keys.sort();
        EXPECT_EQ(keys, c.keys);
        // Appending gives way to the incoming file where both have a key: "Shared" turns from
        // "old" to "new", while "Own" stays as it was.
        if (c.answer == Button::Alternate) {
            EXPECT_EQ(window->editor().dictionary()->value(QStringLiteral("Shared")).toString(), QStringLiteral("new"));
        }
        // Replacing with an empty list is a change as well, from two keys to none, so the mark
        // must not depend on something having been read in.
        EXPECT_EQ(window->contentsChanged(), c.marked);
        window->setContentsChanged(false);
        window->Close();
    }

    // A file without a dictionary at its top: the box names it, nothing changes.
    interaction().clear();
    // An array at the top is a valid property list but gives the editor no keys, so it has to be
    // told apart from a damaged file and from an empty dictionary.
    const kx::FileItem list = fixture(QStringLiteral("List.plist"), QStringLiteral("[1, 2]"));
    NSDictionaryEditorWindow* window = opened(fixture(QStringLiteral("Kept.plist"), QStringLiteral("{'Own': 1}")));
    interaction().answerPanel(chosen(list.nativePath()));
    EXPECT_TRUE(command(*window, QStringLiteral("FileImport")));
    // One box means that the question about appending or replacing was not asked as well.
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("There was a problem opening the property list \"List.plist\""));
    EXPECT_EQ(interaction().dialogs().first().actionButton.caption, QStringLiteral("Show \"List.plist\""));
    EXPECT_EQ(window->editor().dictionary()->count(), 1);
    EXPECT_FALSE(window->contentsChanged());

    // A locked file's dictionary takes nothing.
    interaction().clear();
    // The second argument gives a dictionary that cannot be changed, so the import must be turned
    // down in words, leaving the one key it had.
    NSDictionaryEditorWindow* locked = opened(fixture(QStringLiteral("Locked.plist"), QStringLiteral("{'Own': 1}")), true);
    interaction().answerPanel(chosen(incoming.nativePath()));
    EXPECT_TRUE(command(*locked, QStringLiteral("FileImport")));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("This property list is locked and cannot be changed."));
    EXPECT_EQ(locked->editor().dictionary()->count(), 1);
}

// An edit inside an imported dictionary or array, made as the user makes it
// in the list, reaches the file that Save writes.
TEST_F(PropertyListWindowTest, EditsInsideImportedEntriesAreSaved)
{
    // Both kinds of nesting are needed, because the contents of a dictionary and of an array are
    // stored back in different ways. What was read from the file must be changeable at the inner
    // levels too.
    const kx::FileItem incoming = fixture(QStringLiteral("Nested.plist"),
                                          QStringLiteral("{'Inner': {'name': 'old'}, 'List': ['a', 'b']}"));
    const struct {
        const char* name;
        Button answer;
        QString saved;
    } cases[] = {
        {"append", Button::Alternate, "{'Inner': {'name': 'new'}, 'List': ['a', 'z'], 'Own': 1}"},
        {"replace", Button::Action, "{'Inner': {'name': 'new'}, 'List': ['a', 'z']}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        interaction().clear();
        const kx::FileItem target = fixture(QStringLiteral("Edited.plist"), QStringLiteral("{'Own': 1}"));
        NSDictionaryEditorWindow* window = opened(target);
        interaction().answerPanel(chosen(incoming.nativePath()));
        interaction().press(c.answer);
        // False after an import that went through, where the refused imports of the test before
        // gave true.
        EXPECT_FALSE(command(*window, QStringLiteral("FileImport")));

        embedableDictionaryEditor& editor = window->editor();
        copyHackedListbox& list = *editor.editor();
        // Finds a row by the text in its first column, or gives -1. Opening an entry pushes the
        // rows below it down, so a row number is looked up again after that and not kept.
        const auto rowOf = [&list](const QString& text) {
            for (int row = 0; row < list.rowCount(); ++row)
                if (list.cell(row, 0) == text)
                    return row;
            return -1;
        };
        // Each stored edit marks the window again.
        window->setContentsChanged(false);
        // A value in the imported dictionary...
        list.setExpanded(rowOf(QStringLiteral("Inner")), true);
        const int name = rowOf(QStringLiteral("name"));
        ASSERT_GE(name, 0);
        // An entry of a dictionary has its name in column 0 and its value in column 1, so the new
        // value goes into column 1.
        list.setCell(name, 1, QStringLiteral("new"));
        editor.cellEdited = true;
        list.Event_CellAction(name, 1);
        EXPECT_TRUE(window->contentsChanged());
        window->setContentsChanged(false);
        // ...and an element of the imported array.
        list.setExpanded(rowOf(QStringLiteral("List")), true);
        // Once opened, the array's own row is followed by its elements: one row down is "a" and
        // two rows down is "b".
        const int element = rowOf(QStringLiteral("List")) + 2;
        ASSERT_EQ(list.cell(element, 0), QStringLiteral("b"));
        // An element has no name, so its value is in column 0 and not in column 1 as for a
        // dictionary's entry.
        list.setCell(element, 0, QStringLiteral("z"));
        editor.cellEdited = true;
        list.Event_CellAction(element, 0);
        EXPECT_TRUE(window->contentsChanged());

        ASSERT_TRUE(command(*window, QStringLiteral("FileSave")));
        // One comparison of the whole list shows that both inner edits arrived, that "a" was left
        // alone, and that "Own" is there after appending and gone after replacing.
        EXPECT_EQ(plistlib::pythonValue(target.nativePath()), c.saved);
        EXPECT_FALSE(window->contentsChanged());
        window->Close();
    }
}

TEST_F(PropertyListWindowTest, FileCommandsAreEnabledInBothModes)
{
    NSDictionaryEditorWindow* file = opened(fixture(QStringLiteral("Menu.plist"), QStringLiteral("{}")));
    NSDictionaryEditorWindow* document = NSDictionaryEditorWindow::edit(Foundation::NSMutableDictionary::createWithCapacity(1));
    document->Show();
    for (NSDictionaryEditorWindow* window : {file, document}) {
        kx::ui::MenuBar* bar = window->menuBar();
        ASSERT_NE(bar, nullptr);
        for (const char* name : {"FileSave", "FileSaveAs", "FileExport", "FileImport"}) {
            kx::ui::MenuItem* item = bar->findByName(QString::fromLatin1(name));
            ASSERT_NE(item, nullptr) << name;
            // Turned off first, so that an item found enabled afterwards owes it to
            // Event_EnableMenuItems and not to its starting state.
            item->setEnabled(false);
            window->Event_EnableMenuItems();
            EXPECT_TRUE(item->Enabled()) << name;
        }
        // Closing is checked by its handler alone, without touching a menu item.
        EXPECT_TRUE(window->menuHandlers().handles(QStringLiteral("FileClose")));
    }
    EXPECT_EQ(file->classIdentifier(), QStringLiteral("plistEditor"));
    EXPECT_TRUE(file->storeData().isNull());
}

} // namespace

// A value no property list in that form can hold stops the save and the
// export; the box says which form and which key, in words, with no format
// number.
TEST_F(PropertyListWindowTest, AValueTheFormCannotHoldIsRefusedInWords)
{
    // The doubled backslash leaves \x00 for Python to read, so the string holds a zero character
    // between "a" and "c". The fixture is binary because XML has no way to write that character.
    const kx::FileItem file = fixture(QStringLiteral("Nul.plist"), QStringLiteral("{'Name': 'a\\x00c'}"), plistlib::Format::Binary);
    NSDictionaryEditorWindow* window = opened(file);
    add(*window, 2);
    // One window gives both cases: Save keeps the file's binary form, while the export writes XML,
    // so the form named in the box must follow the writer and not the file.
    const struct {
        const char* how;
        const char* form;
    } rows[] = {
        {"save", "The property list could not be written in the binary format: "},
        {"export", "The property list could not be written in XML: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        interaction().clear();
        if (QLatin1String(row.how) == QLatin1String("save")) {
            // The refusal comes from the value that was there from the start, not from the number
            // added above, which just gives the save something to write.
            EXPECT_FALSE(window->performSave(false));
        } else {
            interaction().answerPanel(chosen(m_sandbox.path(QStringLiteral("Exported.plist"))));
            command(*window, QStringLiteral("FileExport"));
            // A refused export must not leave an empty or half-written file at the path the user
            // chose.
            EXPECT_FALSE(QFileInfo::exists(m_sandbox.path(QStringLiteral("Exported.plist"))));
        }
        ASSERT_EQ(interaction().dialogs().size(), 1);
        const QString explanation = interaction().dialogs().first().explanation;
        EXPECT_TRUE(explanation.contains(QString::fromLatin1(row.form))) << explanation.toStdString();
        // The box must name the entry to be changed, since in a long list the user could not find
        // it otherwise.
        EXPECT_TRUE(explanation.contains(QStringLiteral("key \"Name\""))) << explanation.toStdString();
        for (const char* internal : {"invalid for format", "100 (", "200 ("})
            EXPECT_FALSE(explanation.contains(QString::fromLatin1(internal))) << explanation.toStdString();
    }
    window->setContentsChanged(false);
    window->Close();
}
