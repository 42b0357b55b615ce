// The icon editor's saving, read back by the program's reader, icns2png and
// the JSON reader: one table of destinations, the empty icon, a failing write
// that keeps the old file, the saved notification, the close prompt and
// fade, the icon made from the Make view, Shrink and the manifest file.
#include "app/tools/icon-editor/iconEditor.h"

#include "tests/app/controls/chrome/ChromeFixture.h"
#include "tests/app/tools/icon-editor/IconEditorFixture.h"
#include "tests/support/Program.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SwapForLink.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/wrappers/NSColorWell.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/MainMenuBar.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/LRLCGImage.h"
#include "app/tools/template-icons/appIconSettings.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/CLocale.h"
#include "platform/core/ManualClock.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/interaction/AlertBox.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/MenuResponder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Button = kxtest::ScriptedInteraction::Button;

// Runs the editor against scripted answers: a test queues what the user would press or choose,
// calls the save or close, then reads the recorded dialogs and questions. Write errors come from a
// fault hook on file operations, timers run on a manual clock, and saved notifications are
// collected by a listener.
class IconEditorSavingTest : public kxtest::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        Foundation::init();
        FileTypes1::start();
        Tarnkit::installInteractionDialogs();
        MainMenuBar::resetForTesting();
        ASSERT_TRUE(m_dir.isValid());
        // Subscribes to the saved notification before a test can make an editor, so no save is
        // missed. `TearDown` takes the listener out again.
        twNotificationCenter::listen(m_listener, {QString::fromLatin1(ShellIconEditor::kIconFileSaved)});
    }
    void TearDown() override
    {
        // The hook is process-wide and may still be set when an assertion ended a test early, so
        // it is cleared before anything else can touch a file.
        kx::FileItem::setFaultHook(nullptr);
        twNotificationCenter::stopListening(m_listener.get());
        // A test that stopped half way can leave windows with unsaved changes. Clearing the flag
        // means that closing them raises no question that nobody would answer.
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            window->setContentsChanged(false);
        setReduceMotion(false);
        Tarnkit::removeInteractionDialogs();
        ChromeTest::TearDown();
        MainMenuBar::resetForTesting();
    }
    // Each pair is an element's type and its side in pixels, such as `ic07` with 128.
    static std::shared_ptr<icnsObject> icon(const QList<QPair<QString, int>>& elements)
    {
        return kxtest::solidIcon(elements);
    }
    // Shows the window before the icon goes in, and hands ownership to the caller; the test keeps
    // the returned pointer for as long as it uses the editor.
    std::shared_ptr<iconEditor> shown(std::shared_ptr<icnsObject> icns)
    {
        auto window = std::make_shared<iconEditor>();
        window->Show();
        window->setIcns(std::move(icns));
        return window;
    }
    // An editor on an icon of one element, saved once as the file at `path`.
    std::shared_ptr<iconEditor> savedAs(const QString& path)
    {
        auto window = shown(icon({{QStringLiteral("ic07"), 128}}));
        window->setFile(kx::FileItem(path));
        // With false as the first argument the save goes straight to the bound file. Tests that
        // pass true expect a save panel and queue an answer for it beforehand.
        EXPECT_TRUE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
        return window;
    }
    // The file's bytes; none when it cannot be read.
    static QByteArray bytes(const QString& path)
    {
        QFile file(path);
        // An unreadable file and an empty one both give an empty array. Tests that compare a file
        // before and after a save therefore first assert that the earlier bytes are not empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file `name` in the test's folder, holding `contents`: its path.
    QString written(const QString& name, const QByteArray& contents)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        // Truncating matters because several tests write the same name once for each case: a
        // shorter file must not keep the tail of a longer one before it. The size check catches a
        // partial write.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(contents) == contents.size())
            << path.toStdString();
        return path;
    }
    // Builds the answer of a user who picks one path in the panel and confirms it.
    static kx::ui::PanelResult chosen(const QString& path)
    {
        kx::ui::PanelResult answer;
        answer.response = kx::ui::ModalResponse::OK;
        answer.paths = {path};
        return answer;
    }
    // Returns the listing that the external tool prints for an icon file. The exit code is not
    // looked at: if the tool fails, the text lacks what the caller searches for and the test fails
    // there.
    static QString icns2png(const QString& path)
    {
        QProcess tool;
        tool.start(QStringLiteral("icns2png"), {QStringLiteral("-l"), path});
        tool.waitForFinished();
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    // Notifications wait on the bus until its timer fires. A test that expects one calls this
    // after the save, and a test that expects none calls it too, so that a waiting one would be
    // seen.
    void deliver() { bus->timerFired(); }

    struct Listener : twNotificationListener {
        void notificationReceived(const QString&, const kx::Variant& value, const kx::Variant& sender) override
        {
            files << value.toFileItem().nativePath();
            // The sender is kept as a bare pointer, to be compared with the window's address and
            // not to be used after the window has gone.
            senders << sender.toObject<ShellIconEditor>().get();
        }
        QStringList files;
        QList<ShellIconEditor*> senders;
    };
    std::shared_ptr<Listener> m_listener = std::make_shared<Listener>();
    kx::ManualClock clock;
    QTemporaryDir m_dir;
};

// One icon is saved under seven names, and the extension alone decides what is written: a single
// file, a folder of pictures, a compiled catalogue or a manifest. `two.ICNS` shows that the case
// of the extension does not matter. An unknown extension writes nothing and leaves the window
// unbound.
TEST_F(IconEditorSavingTest, TheDestinationsTypeChoosesTheWriter)
{
    // A small script stands in for the system's catalogue compiler, so the test does not depend on
    // it. It joins its second argument and `Assets.car` without a slash between them, so that
    // argument has to end in one for the file to land inside the folder.
    m_sandbox.replaceTool("/usr/bin/actool", "#!/bin/sh\n: > \"$2Assets.car\"\n");
    const struct {
        const char* name;
        const char* written;  // what must exist afterwards, relative to the destination; nullptr: nothing
        const char* message;  // nullptr: none
        bool bound;
    } rows[] = {
        {"one.icns", "", nullptr, true},
        {"two.ICNS", "", nullptr, true},
        {"three.iconset", "/icon_128x128.png", nullptr, true},
        {"four.appiconset", "/Contents.json", nullptr, true},
        {"five.generatedAssetsCar", "/Assets.car", nullptr, true},
        {"six.lumiMini", "", nullptr, true},
        {"seven.txt", nullptr, "Unable to save to file \"seven.txt\"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The record of questions is emptied for each row, so `first()` and `last()` below speak
        // of this row's save.
        interaction().clear();
        auto window = shown(icon({{QStringLiteral("ic07"), 128}, {QStringLiteral("is32"), 16}}));
        window->setContentsChanged(true);
        const QString path = m_dir.filePath(QString::fromLatin1(row.name));
        // The answer must be queued before the save, because the panel is opened and answered
        // inside `performSave`.
        interaction().answerPanel(chosen(path));
        const bool result = window->performSave(true, QStringLiteral("iconEditor.FileSaveAs"));
        EXPECT_EQ(result, row.bound);
        ASSERT_EQ(interaction().questions().first().kind, kxtest::ScriptedInteraction::Question::Kind::SavePanel);
        const QStringList offered = interaction().questions().first().savePanel.allowedFileTypes;
        EXPECT_EQ(offered.size(), 4) << "no manifest type without a layer";
        EXPECT_EQ(interaction().questions().first().savePanel.nameFieldStringValue, QStringLiteral("Untitled"));
        if (row.written) {
            EXPECT_TRUE(QFileInfo::exists(path + QString::fromLatin1(row.written))) << row.written;
        } else {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        if (row.message) {
            ASSERT_FALSE(interaction().dialogs().isEmpty());
            EXPECT_EQ(interaction().dialogs().last().message, QString::fromLatin1(row.message));
            // The explanation gives the reason on its first line and the place it came from on the
            // next. The check stops after the method's name, leaving the rest of the text free to
            // change.
            EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith(
                QStringLiteral("No writer takes the name extension \"txt\".\niconEditor.performSave")));
        } else {
            EXPECT_TRUE(interaction().dialogs().isEmpty()) << interaction().dialogs().value(0).explanation.toStdString();
        }
        EXPECT_EQ(window->title(), row.bound ? QString::fromLatin1(row.name) : QStringLiteral("Untitled"));
        // A successful save clears the changed flag and a refused one keeps it, so that the user
        // is still asked about the edits on closing.
        EXPECT_EQ(window->contentsChanged(), !row.bound);
    }
    // The icon files read back with their elements, by our reader and icns2png.
    for (const char* name : {"one.icns", "two.ICNS"}) {
        QString error;
        const auto read = icnsObject::openICNSFile(kx::FileItem(m_dir.filePath(QString::fromLatin1(name))), error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_TRUE(read->elementViaIdentifier(QStringLiteral("ic07")));
        EXPECT_TRUE(read->elementViaIdentifier(QStringLiteral("is32")));
        // The second reader is independent of the program's own code, so an error shared by the
        // program's writer and reader would still show here.
        EXPECT_TRUE(icns2png(m_dir.filePath(QString::fromLatin1(name))).contains(QStringLiteral("ic07"))) << name;
    }
    QFile manifest(m_dir.filePath(QStringLiteral("six.lumiMini")));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QJsonObject document = QJsonDocument::fromJson(manifest.readAll()).object();
    EXPECT_TRUE(document.contains(QStringLiteral("layers")));
    EXPECT_TRUE(document.contains(QStringLiteral("appTemplateSettings")));
}

TEST_F(IconEditorSavingTest, AnIconWithoutElementsIsNotOfferedASheet)
{
    auto window = shown(std::make_shared<icnsObject>());
    EXPECT_TRUE(window->performSave(true, QStringLiteral("iconEditor.FileSaveAs")));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("There are currently no icon elements to save"));
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(QStringLiteral("Please click on \"Make Icon\" to create an icon")));
    for (const auto& question : interaction().questions())
        EXPECT_NE(question.kind, kxtest::ScriptedInteraction::Question::Kind::SavePanel);

    // With a file bound, an empty icon is not written either: it would
    // replace the icon there with one that has no images.
    const kx::FileItem bound(m_dir.filePath(QStringLiteral("bound.icns")));
    // The name is bound but no file exists under it yet, so the last check can tell that the
    // refused save did not create one.
    window->setFile(bound);
    interaction().clear();
    EXPECT_FALSE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("There are currently no icon elements to save"));
    EXPECT_FALSE(bound.exists());
}

// Make Icon over an empty canvas makes an icon whose every element is blank:
// neither Save nor the close writes it over the icon on disk.
TEST_F(IconEditorSavingTest, AMadeIconWhoseEveryElementIsBlankIsNotWritten)
{
    const QString path = m_dir.filePath(QStringLiteral("application.icns"));
    auto window = savedAs(path);
    const QByteArray before = bytes(path);
    // Guards the comparisons below: with an empty file, "unchanged" would hold without proving
    // anything.
    ASSERT_GT(before.size(), 100);
    // The icon now has elements, so a check that merely counts them would let it through. The save
    // has to look at the pictures themselves.
    window->makeIconButton_Action();
    ASSERT_FALSE(window->icns()->elements.isEmpty());
    ASSERT_TRUE(window->contentsChanged());
    interaction().clear();
    EXPECT_FALSE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("The icon is blank: none of its elements shows anything."));
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        QStringLiteral("It was not saved, and \"application.icns\" was not changed.")));
    EXPECT_EQ(bytes(path), before);
    EXPECT_FALSE(window->hasSomethingToSave());
    interaction().clear();
    // Without animation the closing call returns its plain answer: false means nothing holds the
    // window open. With the fade on, it would return true first and close the window later.
    setReduceMotion(true);
    EXPECT_FALSE(window->Event_CancelClose(false));
    EXPECT_TRUE(interaction().dialogs().isEmpty()) << "nothing to offer a save of";
    EXPECT_TRUE(interaction().questions().isEmpty());
    EXPECT_EQ(bytes(path), before);

    // One element with a single drawn pixel is an icon like any other.
    QImage picture = window->icns()->elements.first()->qimage().convertToFormat(QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    window->icns()->elements.first()->setImage(picture);
    // Clears any encoded bytes of the blank picture, so the answer has to come from the image just
    // set.
    window->icns()->elements.first()->data = nullptr;
    EXPECT_TRUE(window->hasSomethingToSave());
}

// The template icon maker's editor on the application's icon and manifest:
// an image chosen but Make Icon never pressed leaves both files as they are,
// whether the window is closed or saved.
TEST_F(IconEditorSavingTest, AnEditorWithNothingMadeLeavesTheIconAndManifestAlone)
{
    const QString iconPath = m_dir.filePath(QStringLiteral("applicationIcon.icns"));
    const QString manifestPath = m_dir.filePath(QStringLiteral("applicationIcon.lumiMini"));
    {
        auto first = shown(icon({{QStringLiteral("ic07"), 128}, {QStringLiteral("ic08"), 256}}));
        // A layer in the Make view is what makes this save write a manifest beside the icon.
        // Without it there would be no manifest file to compare later.
        first->makePreview().item.push_back(std::make_shared<LRLCGImage>());
        first->setManifestFile(kx::FileItem(manifestPath));
        first->setFile(kx::FileItem(iconPath));
        ASSERT_TRUE(first->performSave(false, QStringLiteral("iconEditor.FileSave")));
        first->Close();
    }
    const QByteArray iconBefore = bytes(iconPath);
    const QByteArray manifestBefore = bytes(manifestPath);
    ASSERT_GT(iconBefore.size(), 100);
    ASSERT_FALSE(manifestBefore.isEmpty());

    QImage picture(1024, 1024, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    const QString source = m_dir.filePath(QStringLiteral("source.png"));
    ASSERT_TRUE(picture.save(source, "PNG"));
    // The same unfinished state is left in two ways. Both must keep the two files byte for byte,
    // though closing does it without a word and saving explains why nothing was written.
    for (const bool closing : {true, false}) {
        SCOPED_TRACE(closing ? "closed" : "saved");
        interaction().clear();
        auto window = iconEditor::make();
        window->setFile(kx::FileItem(iconPath));
        window->setManifestFile(kx::FileItem(manifestPath));
        ASSERT_TRUE(window->create(kx::FileItem(source), QString(), 1.0));
        window->Show();
        // The window counts as changed although its icon has no elements. The close therefore
        // cannot go by the changed flag alone when it decides whether to ask.
        ASSERT_TRUE(window->contentsChanged());
        if (closing) {
            setReduceMotion(true);
            EXPECT_FALSE(window->Event_CancelClose(false));
            EXPECT_TRUE(interaction().dialogs().isEmpty()) << "nothing made, nothing to ask about";
        } else {
            EXPECT_FALSE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
            ASSERT_EQ(interaction().dialogs().size(), 1);
            EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("There are currently no icon elements to save"));
        }
        EXPECT_EQ(bytes(iconPath), iconBefore);
        EXPECT_EQ(bytes(manifestPath), manifestBefore);
        // Clears the flag so that the clean-up close asks nothing, whichever way this round went.
        window->setContentsChanged(false);
        window->Close();
    }
}

TEST_F(IconEditorSavingTest, AFailingWriteKeepsTheOldIconAndTheEdits)
{
    const QString path = m_dir.filePath(QStringLiteral("kept.icns"));
    auto window = savedAs(path);
    const QByteArray old = bytes(path);
    ASSERT_FALSE(old.isEmpty());

    // The new icon differs from the one on disk, so a write that got through in spite of the fault
    // would change the bytes.
    window->setIcns(icon({{QStringLiteral("ic08"), 256}}));
    window->setContentsChanged(true);
    // The first save's notification is delivered and thrown away here, so that an entry found
    // later could come from the failing save alone.
    deliver();
    m_listener->files.clear();
    // The hook is asked before a file operation and returns the error to report, or 0 to let it go
    // ahead. It matches both the operation and the path, so writes to other files still succeed.
    kx::FileItem::setFaultHook([path](const QString& operation, const QString& at) {
        return operation == QLatin1String("write") && at == path ? ENOSPC : 0;
    });
    EXPECT_FALSE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
    kx::FileItem::setFaultHook(nullptr);
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    EXPECT_EQ(interaction().dialogs().last().message, QStringLiteral("There was an error saving the ICNS file \"kept.icns\"."));
    EXPECT_EQ(bytes(path), old) << "the icon the user had is whole";
    EXPECT_TRUE(window->contentsChanged());
    deliver();
    EXPECT_TRUE(m_listener->files.isEmpty());
}

// A volume that fills up during the write: the explanation is the system's
// reason, the old icon is whole and nothing of the new one is left behind.
TEST_F(IconEditorSavingTest, AFullVolumeNamesTheCauseAndLeavesNothingBehind)
{
    const QString path = m_dir.filePath(QStringLiteral("full.icns"));
    auto window = savedAs(path);
    const QByteArray old = bytes(path);
    ASSERT_FALSE(old.isEmpty());

    // Noise does not compress: its PNG is far past the limit below.
    QImage noise(256, 256, QImage::Format_ARGB32);
    // A fixed starting value makes the same picture in each run. The step relies on unsigned
    // arithmetic wrapping around, and the top three bytes become the colour. The first step gives
    // 7 * 1664525 + 1013904223 = 1025555898, whose upper bytes make the first pixel 61, 32, 189.
    quint32 seed = 7;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, qRgba(int(seed >> 24), int(seed >> 16) & 255, int(seed >> 8) & 255, 255));
        }
    auto made = icon({});
    auto element = std::make_shared<icnsElement>();
    element->setIdentifier(QStringLiteral("ic08"));
    element->setImage(noise);
    // The picture is encoded here so that its size is known before the save. At more than 16384
    // bytes it cannot fit under the limit of 4096.
    element->data = element->imageToPNGData();
    ASSERT_GT(element->data.size(), 16384);
    made->elements.append(element);
    window->setIcns(made);
    window->setContentsChanged(true);
    // A listing taken before the save is compared with one taken after it, hidden names included,
    // since other files may rightly be in the temporary folder.
    const QStringList staged = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    interaction().clear();
    bool saved = true;
    {
        // The limit holds for this block alone. It must be gone before the checks, which may have
        // to write output of their own.
        const kxtest::FileSizeLimit full(4096);
        saved = window->performSave(false, QStringLiteral("iconEditor.FileSave"));
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("There was an error saving the ICNS file \"full.icns\"."));
    // The system's own wording for the error comes first and on a line of its own, so the user
    // reads the cause before any detail.
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(kx::systemErrorText(EFBIG) + QLatin1Char('\n')))
        << interaction().dialogs().first().explanation.toStdString();
    EXPECT_EQ(bytes(path), old);
    EXPECT_EQ(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), staged)
        << "the half-written copy is gone";
    // Hidden entries are listed as well, so a staging file with a leading dot beside the icon
    // would be found.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"full.icns"});
    EXPECT_TRUE(window->contentsChanged());
}

// A manifest that cannot be written, saved as the window's file or beside
// the icon: the user is told, the old manifest stays whole and the window
// keeps its changes (a close that saves first stays open).
TEST_F(IconEditorSavingTest, AFailingManifestWriteIsReportedAndKeepsTheOldFile)
{
    const struct {
        const char* what;
        bool besideIcon; // the manifest goes with an icon file save
        const char* operation; // the step that fails: no temporary folder, or the swap
    } cases[] = {
        {"manifest file, no temporary folder", false, "create"},
        {"manifest file, swap", false, "write"},
        {"beside the icon, no temporary folder", true, "create"},
        {"beside the icon, swap", true, "write"},
    };
    // Four cases come from two choices: the manifest is either the window's own file or goes with
    // an icon, and either the staging step or the final write fails. The outcome for the old
    // manifest is the same in all four.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        interaction().clear();
        const QString manifestPath = m_dir.filePath(QStringLiteral("kept.lumiMini"));
        const QString iconPath = m_dir.filePath(QStringLiteral("made.icns"));
        // Both files are left over from the case before. Without removing them, the check that the
        // icon was written could pass on an older file.
        QFile::remove(manifestPath);
        QFile::remove(iconPath);
        auto window = shown(icon({{QStringLiteral("ic07"), 128}}));
        window->makePreview().item.push_back(std::make_shared<LRLCGImage>());
        if (c.besideIcon) {
            window->setManifestFile(kx::FileItem(manifestPath));
            window->setFile(kx::FileItem(iconPath));
        } else {
            window->setFile(kx::FileItem(manifestPath));
        }
        // The old manifest is written after the window was bound to its name. Binding first keeps
        // this text from being read in as the window's own state.
        QFile old(manifestPath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("{\"old\":true}");
        old.close();
        // The bound manifest, made after it was bound, is asked about first.
        if (!c.besideIcon)
            interaction().respond(kx::ui::ModalResponse::SecondButton);
        window->setContentsChanged(true);
        // The lambda refers to the loop's `c` and to `manifestPath`, so it is cleared again before
        // the round ends and they go out of scope.
        kx::FileItem::setFaultHook([&](const QString& operation, const QString& at) {
            return operation == QLatin1String(c.operation) && at == manifestPath ? EACCES : 0;
        });
        EXPECT_FALSE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
        kx::FileItem::setFaultHook(nullptr);
        ASSERT_EQ(interaction().dialogs().size(), 1);
        EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to save to file \"kept.lumiMini\""));
        const QString explanation = interaction().dialogs().first().explanation;
        EXPECT_FALSE(explanation.isEmpty());
        // The step's tag stays inside: the box says what became of the file.
        EXPECT_FALSE(explanation.startsWith(QStringLiteral("Temp: ")) || explanation.startsWith(QStringLiteral("Destination: ")))
            << explanation.toStdString();
        // When the staging folder cannot be made, the failure comes before the target is touched,
        // so the text can promise that the file was not changed.
        if (QLatin1String(c.operation) == QLatin1String("create")) {
            EXPECT_TRUE(explanation.startsWith(QStringLiteral("\"kept.lumiMini\" was not changed: ")))
                << explanation.toStdString();
        }
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("{\"old\":true}")) << "the old manifest is whole";
        old.close();
        EXPECT_TRUE(window->contentsChanged());
        // The icon is written before the manifest. When the manifest then fails, the save as a
        // whole returns false and the window stays changed, but the new icon file is already
        // there.
        EXPECT_EQ(QFileInfo::exists(iconPath), c.besideIcon) << "the icon file itself was written";
        window->setContentsChanged(false);
        window->Close();
    }
}

// The manifest's folder swapped for a link as the save makes its staging
// folder: the manifest goes in beneath the folder held since the save began,
// and the file of that name where the link leads keeps what it held.
TEST_F(IconEditorSavingTest, TheManifestIsNotSavedThroughALinkPutAtItsFolder)
{
    // Sets up the places for the swap: the folder the window is bound to, the folder the link will
    // lead to, and the name under which the real folder is found afterwards. The file in the
    // second one starts out holding the word passed here.
    kxtest::SwapPlaces places = kxtest::swapPlacesIn(m_dir.path(), QStringLiteral("kept.lumiMini"), "victim");
    auto window = shown(icon({{QStringLiteral("ic07"), 128}}));
    window->makePreview().item.push_back(std::make_shared<LRLCGImage>());
    window->setFile(kx::FileItem(places.folder + QStringLiteral("/kept.lumiMini")));
    window->setContentsChanged(true);
    // The swap is made by the hook at the first `create` step, which puts it between the start of
    // the save and its final write. A swap made before the save would merely be followed like an
    // ordinary link.
    kx::FileItem::setFaultHook(places.onFirst(QStringLiteral("create")));
    const bool saved = window->performSave(false, QStringLiteral("iconEditor.FileSave"));
    kx::FileItem::setFaultHook(nullptr);
    // If the hook never ran, the remaining checks would pass without having tested anything.
    ASSERT_TRUE(places.swapped);
    EXPECT_TRUE(saved);
    QFile theirs(places.victim + QStringLiteral("/kept.lumiMini"));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), QByteArray("victim"));
    // The manifest is looked for in the folder that was moved aside, which shows that the save
    // kept hold of the folder itself and did not look its path up again.
    QFile ours(places.aside + QStringLiteral("/kept.lumiMini"));
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ours.readAll().contains("layers"));
    window->setContentsChanged(false);
    window->Close();
}

// A damaged icon file (made by png2icns, then cut or given a bad length in
// its last block) opens with a word naming the block, and Save As writes
// only the elements that were read whole.
TEST_F(IconEditorSavingTest, ADamagedIconOpensWithAWordAndSavesOnlyWholeElements)
{
    // The output path goes first, and the loop adds the three pictures after it, in the order the
    // tool expects.
    QStringList args{m_dir.filePath(QStringLiteral("whole.icns"))};
    for (int size : {128, 256, 512}) {
        QImage picture(size, size, QImage::Format_ARGB32);
        picture.fill(QColor(10, 200, 90));
        args << m_dir.filePath(QStringLiteral("p%1.png").arg(size));
        ASSERT_TRUE(picture.save(args.last(), "PNG"));
    }
    QProcess tool;
    tool.start(QStringLiteral("png2icns"), args);
    ASSERT_TRUE(tool.waitForFinished());
    ASSERT_EQ(tool.exitCode(), 0);
    QFile wholeFile(args.first());
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray whole = wholeFile.readAll();
    // The last block's offset and type.
    qsizetype last = 8;
    for (qsizetype pos = 8; pos + 8 <= whole.size(); pos += qFromBigEndian<quint32>(whole.constData() + pos + 4))
        last = pos;
    const QString lastType = QString::fromLatin1(whole.mid(last, 4));
    // Changes the length in a copy, so that each case starts from the whole file.
    const auto withLength = [&](quint32 length) {
        QByteArray bytes = whole;
        qToBigEndian(length, bytes.data() + last + 4);
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
        QString explanation;
    } cases[] = {
        {"cut", whole.left(whole.size() - 40), QStringLiteral("Block \"%1\" is cut short: ").arg(lastType)},
        {"length 0", withLength(0), QStringLiteral("Block \"%1\" is corrupted.").arg(lastType)},
        {"length 0x7ffffff0", withLength(0x7ffffff0u), QStringLiteral("Block \"%1\" is corrupted.").arg(lastType)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        interaction().clear();
        const QString path = written(QStringLiteral("damaged.icns"), c.bytes);
        QString error;
        auto window = iconEditor::open(kx::FileItem(path), error);
        ASSERT_TRUE(window) << error.toStdString();
        ASSERT_EQ(interaction().dialogs().size(), 1);
        EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("The icon file \"damaged.icns\" is damaged."));
        EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(c.explanation))
            << interaction().dialogs().first().explanation.toStdString();
        // Three pictures went in and the damage is in the last block, so two elements remain. A
        // classic element and its mask count as one.
        ASSERT_EQ(window->icns()->elements.size(), 2);
        for (const auto& element : window->icns()->elements)
            EXPECT_NE(element->identifier(), lastType);

        const QString copy = m_dir.filePath(QStringLiteral("copy.icns"));
        // The copy from the case before is removed, so that each case saves to a name that is
        // free.
        QFile::remove(copy);
        interaction().answerPanel(chosen(copy));
        window->Show();
        ASSERT_TRUE(window->performSave(true, QStringLiteral("iconEditor.FileSaveAs")));
        QString reread;
        const auto saved = icnsObject::openICNSFile(kx::FileItem(copy), reread);
        ASSERT_TRUE(saved);
        // The error text also carries warnings about damage when an icon could still be opened. An
        // empty text therefore says that the copy was read without any.
        EXPECT_TRUE(reread.isEmpty()) << reread.toStdString();
        EXPECT_EQ(saved->elements.size(), 2);
        const QString listed = icns2png(copy);
        EXPECT_TRUE(listed.contains(QStringLiteral(" elements total found"))) << listed.toStdString();
        EXPECT_FALSE(listed.contains(QLatin1Char('\'') + lastType + QLatin1Char('\''))) << listed.toStdString();
        window->setContentsChanged(false);
        window->Close();
    }
}

// An icon whose JPEG 2000 and PNG elements cannot be decoded (png2icns's
// file with its JPEG 2000 element bent, and a bent PNG element added) opens
// with a word naming both, lists them marked, and a plain Save
// with no edit writes every element back byte for byte.
// The blocks of an icon file, type and body, in file order, walked here.
QList<QPair<QByteArray, QByteArray>> blocksOf(const QByteArray& file)
{
    QList<QPair<QByteArray, QByteArray>> out;
    // The walk ends at the length given in the header or at the end of the file, whichever comes
    // first. The file must have at least its 8 header bytes.
    const qsizetype end = std::min<qsizetype>(file.size(), qFromBigEndian<quint32>(file.constData() + 4));
    for (qsizetype pos = 8; pos + 8 <= end;) {
        const quint32 length = qFromBigEndian<quint32>(file.constData() + pos + 4);
        // The stored length includes the 8 bytes of type and length, which are taken off to get
        // the body. A block of length 12 has a body of 4. In a cut file the last body is just what
        // is there.
        out.append({file.mid(pos, 4), file.mid(pos + 8, qsizetype(length) - 8)});
        // A step of at least 8 keeps the loop moving even when a block gives its length as 0.
        pos += std::max<quint32>(length, 8);
    }
    return out;
}

// Opened and saved without an edit, an icon keeps its version, name and
// property-list blocks byte for byte beside its pictures: the file comes
// back as it was, in its order and with its table of contents.
TEST_F(IconEditorSavingTest, AnUneditedSaveKeepsTheBlocksWithoutPictures)
{
    const QString path = m_dir.filePath(QStringLiteral("extras.icns"));
    // The save writes over its file, so the test works on a copy and leaves the fixture as it is.
    ASSERT_TRUE(QFile::copy(kxtest::fixture(QStringLiteral("icons/Extras.icns")), path));
    const QByteArray original = bytes(path);
    QString error;
    auto window = iconEditor::open(kx::FileItem(path), error);
    ASSERT_TRUE(window) << error.toStdString();
    window->Show();
    interaction().clear();
    ASSERT_TRUE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
    EXPECT_TRUE(interaction().questions().isEmpty());
    // Compared as a plain truth value, so a failure does not print the whole binary file. The
    // block comparison that follows then tells which part differs.
    EXPECT_TRUE(bytes(path) == original) << "the unedited icon is written as it was read";
    const auto before = blocksOf(original);
    const auto after = blocksOf(bytes(path));
    EXPECT_EQ(after.size(), before.size());
    for (const auto& block : before) {
        SCOPED_TRACE(block.first.toStdString());
        // A count of exactly one catches a block that was lost or altered and also one that was
        // written twice.
        EXPECT_EQ(std::count(after.begin(), after.end(), block), 1);
    }
    const QString listed = icns2png(path);
    for (const char* line : {"'icnV' value: 12.000000", "'name' 0x0 0-bit (4 bytes)", "'info' 0x0 0-bit (75 bytes)"})
        EXPECT_TRUE(listed.contains(QLatin1String(line))) << line << "\n" << listed.toStdString();
    window->Close();
}

// Saving over an icon whose reading stopped short (a bad block length, a
// cut file, blocks past the length its header gives) asks first: Return
// keeps the file as it is; Save writes a whole icon of what was read, and
// the next save asks nothing.
TEST_F(IconEditorSavingTest, SavingOverADamagedIconAsksBeforeLosingWhatWasNotRead)
{
    const QByteArray whole = bytes(kxtest::fixture(QStringLiteral("icons/Sample.icns")));
    const auto blocks = blocksOf(whole);
    // The offset of the "it32" block, before the last one.
    qsizetype it32 = 8;
    for (const auto& block : blocks) {
        if (block.first == "it32")
            break;
        it32 += block.second.size() + 8;
    }
    ASSERT_EQ(whole.mid(it32, 4), "it32");
    // Three kinds of damage are made from the same whole file: a length that leads nowhere, a
    // header total that ends just before `it32`, and a file missing its last 40 bytes. In the
    // first two, everything from `it32` on is out of reach.
    QByteArray badLength = whole;
    qToBigEndian(quint32(0x7ffffff0u), badLength.data() + it32 + 4);
    QByteArray shortTotal = whole;
    qToBigEndian(quint32(it32), shortTotal.data() + 4);
    QByteArray cut = whole.left(whole.size() - 40);
    const struct {
        // `lost` is the number the question must give. For the cut file it is what remains of the
        // last block: its body plus 8 header bytes, less the 40 cut off. A body of 1000 bytes
        // would thus give 968.
        const char* name;
        QByteArray bytes;
        qint64 lost;
        QString where;
    } cases[] = {
        {"bad length", badLength, whole.size() - it32, QStringLiteral("from the damaged block \"it32\" on could not be read")},
        {"cut", cut, blocks.last().second.size() + 8 - 40,
         QStringLiteral("from the damaged block \"%1\" on").arg(QString::fromLatin1(blocks.last().first))},
        {"short total", shortTotal, whole.size() - it32, QStringLiteral("lie past the length its header gives")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = written(QStringLiteral("damaged.icns"), c.bytes);
        QString error;
        auto window = iconEditor::open(kx::FileItem(path), error);
        ASSERT_TRUE(window) << error.toStdString();
        window->Show();
        interaction().clear();
        // Nothing queued: the default button, as Return gives.
        EXPECT_FALSE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
        ASSERT_EQ(interaction().questions().size(), 1);
        const kx::ui::Alert& alert = interaction().questions().first().alert;
        EXPECT_EQ(alert.messageText, QStringLiteral("Saving will lose the part of \"damaged.icns\" that could not be read."));
        EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral("%1 bytes of the icon file %2").arg(c.lost).arg(c.where)))
            << alert.informativeText.toStdString();
        EXPECT_EQ(alert.buttons.first().title, QStringLiteral("Cancel"));
        // Refusing must leave even the damaged file byte for byte as it was, since what could not
        // be read here may be readable elsewhere.
        EXPECT_EQ(bytes(path), c.bytes);

        // The second button goes ahead with the save, which the user has to choose on purpose; the
        // first one, Cancel, is the default.
        interaction().respond(kx::ui::ModalResponse::SecondButton);
        EXPECT_TRUE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
        const QString listed = icns2png(path);
        EXPECT_TRUE(listed.contains(QStringLiteral(" elements total found"))) << listed.toStdString();
        QString reread;
        const auto saved = icnsObject::openICNSFile(kx::FileItem(path), reread);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(reread.isEmpty()) << reread.toStdString();
        const QByteArray written = bytes(path);
        // The total in the header must match the real size again. It was wrong for two of the
        // three files.
        EXPECT_EQ(qFromBigEndian<quint32>(written.constData() + 4), quint32(written.size()));
        EXPECT_EQ(saved->elements.size(), window->icns()->elements.size());
        EXPECT_TRUE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
        // Two questions in all: one refused and one accepted. The third save asks nothing, since
        // the file now holds what the editor wrote.
        EXPECT_EQ(interaction().questions().size(), 2);
        window->setContentsChanged(false);
        window->Close();
    }
}

TEST_F(IconEditorSavingTest, ElementsThatCannotBeDecodedAreMarkedNamedAndSavedByteForByte)
{
    QStringList args{m_dir.filePath(QStringLiteral("made.icns"))};
    for (int size : {128, 256}) {
        QImage picture(size, size, QImage::Format_ARGB32);
        picture.fill(QColor(200, 40, 40));
        args << m_dir.filePath(QStringLiteral("in%1.png").arg(size));
        ASSERT_TRUE(picture.save(args.last(), "PNG"));
    }
    QProcess tool;
    tool.start(QStringLiteral("png2icns"), args);
    ASSERT_TRUE(tool.waitForFinished());
    ASSERT_EQ(tool.exitCode(), 0);
    QByteArray file = bytes(args.first());
    // This walk differs from `blocksOf`: it leaves out the table of contents, which lists the
    // other blocks and so changes when their order does, and it stops at a length below 8 instead
    // of stepping over it.
    const auto blocks = [](const QByteArray& icns) {
        QList<QPair<QByteArray, QByteArray>> found;
        for (qsizetype pos = 8; pos + 8 <= icns.size();) {
            const quint32 length = qFromBigEndian<quint32>(icns.constData() + pos + 4);
            if (length < 8)
                break;
            if (icns.mid(pos, 4) != "TOC ")
                found.append({icns.mid(pos, 4), icns.mid(pos + 8, length - 8)});
            pos += length;
        }
        return found;
    };
    // png2icns stores the 256-pixel picture as JPEG 2000: it keeps its
    // signature box, and the boxes after it are bent.
    const qsizetype jpeg2000 = file.indexOf("ic08");
    ASSERT_GT(jpeg2000, 0);
    // Makes sure that the match is the block itself: a table of contents could hold the same four
    // letters, but not with the picture's signature 8 bytes further on.
    ASSERT_TRUE(file.mid(jpeg2000 + 8, 12) == QByteArray::fromHex("0000000c6a5020200d0a870a"));
    // The first 8 is the block's header. Offset 16 in the body lies past the 12-byte signature box
    // and the length field of the next box, so the zeros begin at that box's type. The picture is
    // still recognised by its signature but can no longer be decoded.
    std::fill(file.begin() + jpeg2000 + 8 + 16, file.begin() + jpeg2000 + 8 + 24, '\0');
    // A 512-pixel PNG whose header chunk says 0 x 0.
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    QImage large(512, 512, QImage::Format_ARGB32);
    large.fill(QColor(10, 200, 90));
    ASSERT_TRUE(large.save(&buffer, "PNG"));
    // A PNG has 8 bytes of signature, then the length and type of its header chunk at 4 bytes
    // each. Width and height follow in bytes 16 to 23, which are set to zero here.
    std::fill(png.begin() + 16, png.begin() + 24, '\0');
    // Adds the block by hand: its type, its length with the 8 header bytes counted in, and the
    // PNG.
    file.append("ic09");
    char length[4];
    qToBigEndian(quint32(png.size() + 8), length);
    file.append(length, 4);
    file.append(png);
    // The header's total has to grow with the file; otherwise the new block would lie past the end
    // that the file gives for itself.
    qToBigEndian(quint32(file.size()), file.data() + 4);
    const QString path = written(QStringLiteral("undecoded.icns"), file);
    // png2icns writes the 128-pixel picture as a classic element and its mask.
    const auto before = blocks(file);
    // Four blocks make three elements: the classic picture and its mask belong together, and the
    // two undecoded ones follow. The list further down has three rows for the same reason.
    ASSERT_EQ(before.size(), 4);

    QString error;
    auto window = iconEditor::open(kx::FileItem(path), error);
    ASSERT_TRUE(window) << error.toStdString();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message,
              QStringLiteral("Some elements of the icon file \"undecoded.icns\" cannot be shown."));
    const QString explanation = interaction().dialogs().first().explanation;
    EXPECT_TRUE(explanation.contains(QStringLiteral("\"ic08\" (JPEG 2000), \"ic09\" (PNG)"))) << explanation.toStdString();
    EXPECT_TRUE(explanation.contains(QStringLiteral("byte for byte"))) << explanation.toStdString();
    QStringList rows;
    for (int row = 0; row < window->Listbox1().rowCount(); ++row)
        rows << window->Listbox1().cell(row, 0);
    const QString mark = QStringLiteral(" \u2014 ") + iconEditor::kUndecodedMark;
    EXPECT_EQ(rows, (QStringList{QStringLiteral("it32"), QStringLiteral("ic08") + mark, QStringLiteral("ic09") + mark}));

    window->Show();
    window->content().setValue(2);
    // Selects the undecoded `ic08`, so that the screenshot draws the view for an element that has
    // no picture to show.
    window->Listbox1().setListIndex(1);
    EXPECT_TRUE(hasContent(screenshot(window->widget(), QStringLiteral("icon-editor-list-undecoded"))));
    ASSERT_TRUE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
    auto after = blocks(bytes(path));
    // Sorting both lists takes the order of the blocks out of the comparison, so the test is about
    // their types and bytes.
    const auto byType = [](QList<QPair<QByteArray, QByteArray>> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    EXPECT_EQ(byType(after), byType(before));
    EXPECT_TRUE(icns2png(path).contains(QStringLiteral("'ic09'"))) << icns2png(path).toStdString();
    window->Close();
}

// A change another program made to the open icon file since it was read or
// saved here is noticed before Save writes over it: Return (Cancel is the
// default button) keeps their file, Save Anyway writes the editor's icon; its
// own save is no change of another's.
// Many blocks that cannot be decoded: the word on opening gives their count
// and names the first few, so it stays a few lines long.
TEST_F(IconEditorSavingTest, TheWordOnManyUndecodedElementsCountsThemAndNamesTheFirstFew)
{
    QByteArray blocks;
    for (int i = 0; i < 1000; ++i) {
        // Each block is 12 bytes long: for 7, the type is `zz07`, the length 12 and the body
        // `0007`. The type uses the last two digits, so 100 types occur ten times each, and
        // repeated types must still be counted one by one.
        const QByteArray body = QByteArray::number(i).rightJustified(4, '0');
        char length[4];
        qToBigEndian(quint32(body.size() + 8), length);
        blocks += QByteArray("zz") + body.right(2) + QByteArray(length, 4) + body;
    }
    char total[4];
    qToBigEndian(quint32(blocks.size() + 8), total);
    const QString path = written(QStringLiteral("many.icns"), "icns" + QByteArray(total, 4) + blocks);
    QString error;
    auto window = iconEditor::open(kx::FileItem(path), error);
    ASSERT_TRUE(window) << error.toStdString();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    const QString explanation = interaction().dialogs().first().explanation;
    // Five blocks are named, with their sizes because their kind is not known, and the other 995
    // are given as a number.
    EXPECT_TRUE(explanation.startsWith(QStringLiteral("These 1000 elements could not be decoded: \"zz00\" (4 bytes), "
                                                      "\"zz01\" (4 bytes), \"zz02\" (4 bytes), \"zz03\" (4 bytes), "
                                                      "\"zz04\" (4 bytes) and 995 more.")))
        << explanation.toStdString();
    EXPECT_LT(explanation.size(), 300) << explanation.toStdString();
    // The shortened text does not shorten the list, which keeps a row for each block, including
    // those whose type occurs more than once.
    EXPECT_EQ(window->Listbox1().rowCount(), 1000);
    window->Close();
}

TEST_F(IconEditorSavingTest, AChangeMadeByAnotherProgramIsNoticedBeforeSaveWritesOverIt)
{
    const QString path = m_dir.filePath(QStringLiteral("watched.icns"));
    auto window = savedAs(path);
    const QDateTime written = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    const QByteArray theirs = icon({{QStringLiteral("ic08"), 256}})->createICNSData().toByteArray();
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate) && other.write(theirs) == theirs.size());
    // The time is moved 7 seconds on from that of the first save. Without this, both writes could
    // carry the same time on a file system with coarse times, and the change could go unseen.
    ASSERT_TRUE(other.setFileTime(written.addSecs(7), QFileDevice::FileModificationTime));
    other.close();

    // Two elements here against one in the other program's icon, so the count read back at the end
    // tells whose icon is in the file.
    window->setIcns(icon({{QStringLiteral("ic07"), 128}, {QStringLiteral("ic09"), 512}}));
    window->setContentsChanged(true);
    interaction().clear();
    interaction().respond(kx::ui::ModalResponse::FirstButton);
    EXPECT_FALSE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions().first().alert.messageText,
              QStringLiteral("The icon file \"watched.icns\" was changed by another application."));
    {
        // The first button is the one Return presses.
        const kx::ui::AlertBox box(interaction().questions().first().alert, nullptr);
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Cancel"));
        // Return and Escape lead to the same harmless button, so neither key can write over the
        // other program's work.
        EXPECT_EQ(box.escapeButton(), static_cast<QAbstractButton*>(box.defaultButton()));
    }
    EXPECT_EQ(bytes(path), theirs);
    EXPECT_TRUE(window->contentsChanged());

    interaction().respond(kx::ui::ModalResponse::SecondButton);
    EXPECT_TRUE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
    QString error;
    const auto saved = icnsObject::openICNSFile(kx::FileItem(path), error);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->elements.size(), 2);
    // A further change makes the next save a real one. It must not take the time left by the
    // editor's own last write for a change by someone else.
    window->setContentsChanged(true);
    EXPECT_TRUE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
    EXPECT_EQ(interaction().questions().size(), 2) << "its own save asks nothing the next time";
}

// An icon file the user may not change (read-only, their own) shows
// " - Locked" and Save asks first: Cancel keeps it, Overwrite replaces it
// with its mode kept; an icon with a second name is written in place, so
// that name sees the new icon. Read back by stat.
TEST_F(IconEditorSavingTest, ALockedIconAsksBeforeSaveAndALinkedOneIsWrittenInPlace)
{
    const QString path = m_dir.filePath(QStringLiteral("kept.icns"));
    const QString other = m_dir.filePath(QStringLiteral("other name.icns"));
    auto window = savedAs(path);
    // A hard link gives the file a second name. Replacing the file by renaming a new one over it
    // would leave this name with the old icon, which is why the in-place choice matters here.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // Prints the file's inode number, its count of names and its mode in octal, as in `123 2 444`.
    auto stated = [&] {
        return kxtest::runProgram(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%i %h %a"), path}).outText();
    };
    const QString before = stated();
    // Binding the file again makes the window look at its permissions, which were changed after
    // the last save.
    window->setFile(kx::FileItem(path));
    EXPECT_EQ(window->title(), QStringLiteral("kept.icns - Locked"));
    const QByteArray old = bytes(path);

    window->setIcns(icon({{QStringLiteral("ic07"), 128}, {QStringLiteral("ic09"), 512}}));
    window->setContentsChanged(true);
    interaction().clear();
    interaction().respond(kx::ui::ModalResponse::FirstButton);
    EXPECT_FALSE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions().first().alert.messageText, QStringLiteral("The icon file \"kept.icns\" is locked."));
    EXPECT_EQ(bytes(path), old);

    // Permission bits do not hold back the superuser, so the two accounts see different results.
    // For an ordinary user the write in place fails until the mode is changed. For the superuser
    // it succeeds at once, with the queued answer used up by the save after this block.
    if (::geteuid() != 0) {
        // Written in place, a read-only file refuses the user: it keeps its bytes.
        interaction().respond(kx::ui::ModalResponse::ThirdButton);
        EXPECT_FALSE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
        EXPECT_EQ(bytes(path), old);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        // Once the mode allows writing and the file is bound again, the window no longer counts it
        // as locked, so the next save needs no answer.
        window->setFile(kx::FileItem(path));
        EXPECT_EQ(window->title(), QStringLiteral("kept.icns"));
    } else {
        interaction().respond(kx::ui::ModalResponse::ThirdButton);
    }
    EXPECT_TRUE(window->performSave(false, QStringLiteral("iconEditor.FileSave")));
    EXPECT_NE(bytes(path), old);
    EXPECT_EQ(bytes(other), bytes(path)) << "the other name sees the new icon";
    const QString after = stated();
    // Compares the first two fields, the inode and the number of names. The mode is left out
    // because an ordinary user's run changed it above.
    EXPECT_EQ(after.section(' ', 0, 1), before.section(' ', 0, 1)) << "the same file, with both its names";
    if (::geteuid() == 0) {
        EXPECT_EQ(after, before);
    }
}

TEST_F(IconEditorSavingTest, TheSavedNotificationCarriesTheFileAndTheWindow)
{
    auto window = shown(icon({{QStringLiteral("ic07"), 128}}));
    const QString path = m_dir.filePath(QStringLiteral("told.icns"));
    interaction().answerPanel(chosen(path));
    // The window has no file yet, so the plain Save command also asks for a destination and uses
    // the queued answer.
    EXPECT_TRUE(window->_FileSave_Action());
    deliver();
    ASSERT_EQ(m_listener->files.size(), 1);
    EXPECT_EQ(m_listener->files.first(), path);
    // The window is converted to the base type in which the listener keeps its senders, so that
    // the two addresses can be compared.
    EXPECT_EQ(m_listener->senders.first(), static_cast<ShellIconEditor*>(window.get()));
}

// `keptOpen` is what the closing call returns. True does not always mean that the user stayed: it
// also holds the window while it fades, after which the window closes itself. The table therefore
// tells a fade from a cancelled or failed close by the other columns.
TEST_F(IconEditorSavingTest, ClosingAsksAboutChangesAndFadesUnlessQuitting)
{
    const struct {
        const char* name;
        bool modified;
        std::optional<Button> answer;
        bool quitting;
        bool animation;
        bool saveFails;
        bool keptOpen;
    } cases[] = {
        {"unchanged, fade", false, {}, false, true, false, true},
        {"unchanged, no animation", false, {}, false, false, false, false},
        {"don't save, fade", true, Button::Alternate, false, true, false, true},
        {"cancel", true, Button::Cancel, false, true, false, true},
        {"save", true, Button::Action, false, false, false, false},
        {"save fails", true, Button::Action, false, true, true, true},
        {"save while quitting", true, Button::Action, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setReduceMotion(!c.animation);
        interaction().clear();
        auto window = shown(icon({{QStringLiteral("ic07"), 128}}));
        const QString path = m_dir.filePath(QStringLiteral("closing.icns"));
        window->setFile(kx::FileItem(path));
        window->setContentsChanged(c.modified);
        // The answer is queued for the changed windows alone; an unchanged one must not ask.
        if (c.answer)
            interaction().press(*c.answer);
        if (c.saveFails) {
            kx::FileItem::setFaultHook([path](const QString& operation, const QString& at) {
                return operation == QLatin1String("write") && at == path ? ENOSPC : 0;
            });
        }
        EXPECT_EQ(window->Event_CancelClose(c.quitting), c.keptOpen);
        kx::FileItem::setFaultHook(nullptr);
        if (c.modified) {
            ASSERT_FALSE(interaction().dialogs().isEmpty());
            EXPECT_EQ(interaction().dialogs().first().message,
                      QStringLiteral("Do you want to save changes made to the Apple Icon Image \"closing.icns\"?"));
        } else {
            EXPECT_TRUE(interaction().dialogs().isEmpty());
        }
        // A held window is fading unless the save failed or the user cancelled. "Don't save, fade"
        // thus gives true, while "cancel" and "save fails" give false although all three are kept
        // open.
        const bool fading = c.keptOpen && !c.saveFails && (!c.answer || *c.answer != Button::Cancel);
        // Changes survive when the close came to nothing. For "cancel" and "save fails" the
        // expression is true. After a good save, or once a fade has begun, it is false, so the
        // window can go without asking again.
        EXPECT_EQ(window->contentsChanged(), c.modified && !fading && (c.saveFails || c.answer == Button::Cancel ||
                                                                       (c.answer == Button::Alternate && !fading)));
        if (fading) {
            // Moves the clock past the end of the fade, at which the window closes by itself.
            clock.advanceMilliseconds(310);
            EXPECT_TRUE(window->isClosed());
        }
        window->setContentsChanged(false);
        window->Close();
    }
}

TEST_F(IconEditorSavingTest, TheMenuStatesFollowActivation)
{
    auto window = shown(icon({}));
    kx::ui::MenuBar* bar = window->menuBar();
    ASSERT_NE(bar, nullptr);
    // The items belong to a bar shared by the windows, so what one editor hides is hidden for the
    // others too. The rest of the test follows the same two items through several orders of
    // events.
    kx::ui::MenuItem* duplicate = bar->findByName(QStringLiteral("FileDuplicate"));
    kx::ui::MenuItem* saveAs = bar->findByName(QStringLiteral("FileSaveAs"));
    ASSERT_NE(duplicate, nullptr);
    ASSERT_NE(saveAs, nullptr);
    // The program keeps Save As an item of its own beside Duplicate; an
    // editor leaves the two as it found them.
    ASSERT_TRUE(duplicate->Visible());
    ASSERT_FALSE(saveAs->isAlternate());
    window->Event_Activate();
    EXPECT_FALSE(duplicate->Visible());
    EXPECT_FALSE(saveAs->isAlternate());
    window->Event_Deactivate();
    EXPECT_TRUE(duplicate->Visible());
    EXPECT_FALSE(saveAs->isAlternate());

    // A second editor that comes to the front before the first hears of its
    // deactivation keeps its items in the shared bar.
    auto second = shown(icon({}));
    ASSERT_EQ(second->menuBar(), bar);
    // The order is the point here: the second editor is activated before the first is deactivated.
    // If the first put the items back without checking, Duplicate would return while an editor is
    // still in front.
    window->Event_Activate();
    second->Event_Activate();
    window->Event_Deactivate();
    EXPECT_FALSE(duplicate->Visible());
    second->Event_Deactivate();
    EXPECT_TRUE(duplicate->Visible());
    EXPECT_FALSE(saveAs->isAlternate());

    // A bar whose Save As is the alternate gets it back so.
    saveAs->setAlternate(true);
    // The editor has to remember how it found Save As: here it was the alternate, while before it
    // was not, and each state must come back.
    second->Event_Activate();
    EXPECT_FALSE(saveAs->isAlternate());
    second->Event_Deactivate();
    EXPECT_TRUE(saveAs->isAlternate());
    saveAs->setAlternate(false);

    // An editor closed while in front hears of no deactivation: the document
    // window that comes to the front next still has its Duplicate.
    second->Event_Activate();
    second->Close();
    clock.advanceMilliseconds(310);   // the closing fade
    ASSERT_TRUE(second->isClosed());
    EXPECT_TRUE(duplicate->Visible());
    EXPECT_FALSE(saveAs->isAlternate());
    // Nor does an editor behind the closed one take them back.
    window->Event_Deactivate();
    EXPECT_TRUE(duplicate->Visible());
}

TEST_F(IconEditorSavingTest, TheMakeViewRendersTheTickedSizes)
{
    auto window = shown(icon({}));
    // Ticks two of the ten boxes. Box 5 gives `ic11` at 32 pixels and box 9 gives `ic10` at 1024,
    // so a box's position is tied to one fixed type and size.
    for (int i = 0; i < 10; ++i)
        window->sizeCheckBox(i).setValue(i == 5 || i == 9);
    const auto made = window->makeICNS();
    ASSERT_EQ(made->elements.size(), 2);
    EXPECT_EQ(made->elements[0]->identifier(), QStringLiteral("ic11"));
    ASSERT_TRUE(made->elements[0]->image);
    EXPECT_EQ(made->elements[0]->image->width(), 32u);
    EXPECT_EQ(made->elements[1]->identifier(), QStringLiteral("ic10"));
    ASSERT_TRUE(made->elements[1]->image);
    EXPECT_EQ(made->elements[1]->image->width(), 1024u);
    for (int i = 0; i < 10; ++i)
        window->sizeCheckBox(i).setValue(false);
    // With nothing ticked the result is an icon without elements and not a null pointer, so
    // callers can look at the list without a check first.
    EXPECT_TRUE(window->makeICNS()->elements.isEmpty());
}

TEST_F(IconEditorSavingTest, ShrinkReencodesThePNGElementsAndKeepsWhatCannotBeDecoded)
{
    auto made = icon({{QStringLiteral("ic07"), 128}});
    auto broken = std::make_shared<icnsElement>();
    broken->setIdentifier(QStringLiteral("ic08"));
    // A valid 8-byte PNG signature followed by 7 bytes that are no chunk. The length is given
    // explicitly, and the element looks like a PNG until it is decoded.
    broken->data = kx::MemoryBlock::fromBytes(QByteArray("\x89PNG\r\n\x1a\ngarbage", 15));
    made->elements.append(broken);
    auto window = shown(made);
    window->setContentsChanged(false);
    window->shrinkIcon();
    EXPECT_TRUE(window->contentsChanged());
    // Shrinking must put an element's new bytes in place after it has decoded the old ones; one
    // that fails to decode keeps what it had.
    EXPECT_EQ(broken->data.toByteArray(), QByteArray("\x89PNG\r\n\x1a\ngarbage", 15)) << "no data lost";
    const auto shrunk = made->elementViaIdentifier(QStringLiteral("ic07"));
    ASSERT_FALSE(shrunk->data.isNull());
    EXPECT_TRUE(shrunk->data.toByteArray().startsWith("\x89PNG"));
}

// png2icns writes its 256 px element as JPEG 2000, far smaller than any PNG
// of it: Shrink keeps such an element's bytes, and the file never grows.
TEST_F(IconEditorSavingTest, ShrinkKeepsAnElementThatIsAlreadySmaller)
{
    QString error;
    const kx::FileItem source(kxtest::fixture(QStringLiteral("icons/Sample.icns")));
    const auto read = icnsObject::openICNSFile(source, error);
    ASSERT_TRUE(read) << error.toStdString();
    const auto jp2 = read->elementViaIdentifier(QStringLiteral("ic08"));
    ASSERT_TRUE(jp2);
    const QByteArray original = jp2->data.toByteArray();
    ASSERT_FALSE(original.startsWith("\x89PNG")) << "the fixture's ic08 is JPEG 2000";
    QList<qsizetype> sizes;
    // The mask is counted with its picture, since both take up room in the file. An element that
    // moved bytes from one to the other must not look smaller.
    for (const auto& element : read->elements)
        sizes << element->data.size() + (element->maskData ? element->maskData.size() : 0);
    auto window = shown(read);
    window->shrinkIcon();
    EXPECT_EQ(jp2->data.toByteArray(), original);
    for (int i = 0; i < read->elements.size(); ++i) {
        const auto& element = read->elements[i];
        // Equal sizes are allowed: an element that cannot be made smaller keeps its bytes.
        EXPECT_LE(element->data.size() + (element->maskData ? element->maskData.size() : 0), sizes[i]) << element->identifier().toStdString();
    }
}

TEST_F(IconEditorSavingTest, AManifestThatCannotBeRestoredIsReported)
{
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.lumiMini"));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The JSON breaks off inside the array, so this file fails while it is parsed. The next one
    // parses well and fails later, when its layer is to be built.
    out.write("{ \"layers\": [ ");
    out.close();
    const QString badRecord = m_dir.filePath(QStringLiteral("record.lumiMini"));
    QFile record(badRecord);
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write(R"({"layers":[{"class":"LRLNSImage","identifier":"x"}]})");
    record.close();
    const struct {
        QString path;
        const char* message; // nullptr: nothing shown
    } rows[] = {
        {m_dir.filePath(QStringLiteral("missing.lumiMini")), nullptr},
        {damaged, "There was a problem restoring the icon manifest \"damaged.lumiMini\""},
        {badRecord, "There was a problem restoring the icon manifest \"record.lumiMini\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        interaction().clear();
        auto window = shown(icon({}));
        window->setManifestFile(kx::FileItem(row.path));
        // The path stays bound in all three rows, whether or not its contents could be restored.
        EXPECT_EQ(window->manifestFile().nativePath(), row.path);
        if (row.message) {
            ASSERT_EQ(interaction().dialogs().size(), 1);
            EXPECT_EQ(interaction().dialogs().first().message, QString::fromLatin1(row.message));
            EXPECT_FALSE(interaction().dialogs().first().explanation.isEmpty());
        } else {
            EXPECT_TRUE(interaction().dialogs().isEmpty());
        }
    }
}

} // namespace

namespace {

TEST_F(IconEditorSavingTest, TheBarEnablesTheIconCommandsThisWindowAnswers)
{
    auto window = shown(icon({}));
    kx::ui::MenuBar* bar = window->menuBar();
    ASSERT_NE(bar, nullptr);
    // The program's chain: the front window, which here is the test's.
    kx::ui::MenuResponderChain::setProvider([&window] { return QList<kx::ui::MenuResponder*>{window.get()}; });
    window->Event_Activate();
    // The items take their state when the bar is updated, so this call is needed after the chain
    // has changed, here and again below.
    bar->updateEnabling();
    const QList<const char*> commands{"ViewZoomIn", "ViewZoomOut", "ViewZoomto100", "FileShrinkIcon",
                                      "editcopyAsIcon", "editPasteIcon", "viewIntheDock"};
    for (const char* name : commands) {
        SCOPED_TRACE(name);
        kx::ui::MenuItem* item = bar->findByName(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->Enabled());
        EXPECT_TRUE(item->Visible());
        EXPECT_TRUE(item->KeyboardShortcut().isEmpty());
    }
    // Chosen from the bar, the command reaches the window.
    window->content().setValue(0);
    // Starts from a known position, so the one step that the command makes can be checked: 300
    // becomes 400.
    window->Slider1().setValue(300);
    EXPECT_TRUE(kx::ui::dispatchMenuCommand(*bar->findByName(QStringLiteral("ViewZoomIn"))));
    EXPECT_EQ(window->Slider1().value(), 400);
    kx::ui::MenuResponderChain::setProvider([] { return QList<kx::ui::MenuResponder*>{}; });
    bar->updateEnabling();
    // No window answers them: out of sight, not just disabled.
    for (const char* name : commands) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(bar->findByName(QString::fromLatin1(name))->Enabled());
        EXPECT_FALSE(bar->findByName(QString::fromLatin1(name))->Visible());
    }
    // Takes the test's provider out again, since the chain is shared by the whole process.
    kx::ui::MenuResponderChain::setProvider({});
}

TEST_F(IconEditorSavingTest, TheApplicationOptionsShowTheSettingsAndAnimateTheBoxOnlyWhenAsked)
{
    auto window = shown(icon({}));
    window->appTemplateSettings->setForeColor(CoreGraphics::Color::genericRGB(1, 0, 0, 1));
    window->appTemplateSettings->setBackColor(CoreGraphics::Color::genericRGB(0, 0.2, 1, 1));
    window->appTemplateSettings->angle = 90;

    window->showAppOptions(true, false);
    // The components go from the range 0 to 1 to bytes: 0.2 * 255 = 51. The fourth number counts
    // the other way, so a fully opaque colour has 0 there.
    EXPECT_EQ(window->BSAppIconForeColorPicker().radoColor(), (kx::Color{255, 0, 0, 0}));
    EXPECT_EQ(window->BSAppIconBackColorPicker().radoColor(), (kx::Color{0, 51, 255, 0}));
    // The control does not show the angle as it is stored: 90 appears as 269. Code that reads or
    // sets it has to convert.
    EXPECT_EQ(window->BSAppIconAngle().value(), 269);
    EXPECT_EQ(window->bsappIconOptions().top(), 434);
    // The options take their room from the group box, which is 170 high while they are shown and
    // 257 once they are hidden.
    EXPECT_EQ(window->GroupBox3().height(), 170);
    EXPECT_TRUE(window->bsappIconOptions().enabled());

    // Hidden again: transparent, disabled, where it was shown.
    window->showAppOptions(false, false);
    EXPECT_EQ(Tarnkit::alphaValue(window->bsappIconOptions()), 0);
    EXPECT_FALSE(window->bsappIconOptions().enabled());
    EXPECT_EQ(window->bsappIconOptions().top(), 434);
    EXPECT_EQ(window->GroupBox3().height(), 257);

    // The box's frame change animates only when asked and animations are on.
    struct Case {
        bool animate;
        bool reduceMotion;
        int groups;
    };
    for (const Case& c : {Case{false, false, 0}, Case{true, true, 0}, Case{true, false, 1}}) {
        SCOPED_TRACE(testing::Message() << c.animate << " " << c.reduceMotion);
        setReduceMotion(c.reduceMotion);
        // Hides the options without animation first, so that each case starts from the same state
        // and showing them changes the frame.
        window->showAppOptions(false, false);
        // The counter belongs to the class and is not reset between cases, so the number of new
        // animations is found as a difference.
        const int before = TWControlAnimator::queuedCount();
        window->showAppOptions(true, c.animate);
        EXPECT_EQ(TWControlAnimator::queuedCount() - before, c.groups);
        EXPECT_EQ(window->GroupBox3().height(), 170) << "the stored frame is the end state";
    }
}

} // namespace
