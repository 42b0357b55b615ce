// The update page's options menu and main button, the download as the
// window shows it, the close guard and the preferences page.
#include "tests/app/tools/update-window/UpdateWindowFixture.h"

#include "app/core/update/UpdateFingerprint.h"

#include "tests/support/UpdateTestSupport.h"

#include "app/core/kit/DocumentWindows.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/Formatting.h"

#include "platform/foundation/String.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <filesystem>
#include <functional>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

using namespace updatewindowtest;
using updatetest::Response;
using updatetest::TestHttpsServer;
using updatetest::waitUntil;
using Button = kx::MessageDialog::Button;

namespace {

// Shared steps for the tests below, on top of the windows, the scripted answers and the clock of
// UpdateWindowTest. A test builds a feed item, shows a window for it, picks an options row by its
// tag and then reads the window, the engine and the recorded workspace actions. Timed work in the
// window is stepped with clock.advanceMilliseconds, while real network answers are awaited with
// waitUntil.
class UpdateActionsTest : public UpdateWindowTest {
protected:
    void TearDown() override
    {
        // The scripted Option key is static state that outlives a test. Clearing it here covers a
        // test that an ASSERT ended between pressing and releasing the key; the next test would
        // otherwise start with Option held.
        kx::ui::InputState::resetScript();
        UpdateWindowTest::TearDown();
    }
    // Chooses the options row with the tag (the title row first, so the
    // choice is a change even when the row was chosen last time).
    static void choose(TLUpdateEngineV9Window& w, const QString& tag)
    {
        kx::ui::PopupMenu& menu = w.optionsButton();
        menu.setSelectedRowIndex(0);
        for (int row = 0; row < menu.RowCount(); ++row)
            if (menu.RowTagAt(row).toString() == tag) {
                menu.setSelectedRowIndex(row);
                return;
            }
        // This failure does not stop the caller: the test goes on with the title row selected, so
        // later expectations may fail as a consequence of the missing row.
        ADD_FAILURE() << "no row " << tag.toStdString();
    }
    // An item whose archive the server holds at /<name>.
    QJsonObject archiveItem(TestHttpsServer& server, const QByteArray& archive, const QString& name)
    {
        // The item carries the fingerprint of exactly these bytes, so a test that wants the
        // download accepted must have the server send the same array.
        QJsonObject item = goodItem(UpdateFingerprint::fingerprint(archive));
        item["u"] = server.url(QStringLiteral("/") + name);
        // "c" is the size in bytes. Together with the address in "u" it decides what the menu
        // offers: an address with a size above zero is an archive, an address with 0 is a page to
        // open.
        item["c"] = archive.size();
        item["s"] = 5000;
        // Registering the same name again sets the route anew. The close guard test relies on this
        // to put a waiting handler in place of this plain answer.
        server.route(QByteArray("/") + name.toLatin1(), Response{200, {}, archive, true});
        return item;
    }
    // The archive downloaded through "Update Now" into the cache folder.
    TLUpdateEngineV9Window& downloaded(TestHttpsServer& server, const QByteArray& archive, const QString& name)
    {
        TLUpdateEngineV9Window& w = windowShowing({archiveItem(server, archive, name)});
        choose(w, QStringLiteral("now"));
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. The flag
        // going down says only that the download ended, not that it succeeded, so callers still
        // look at the button or the file.
        EXPECT_TRUE(waitUntil([&] { return !w.engine().isDownloading; }));
        // Lets the timed changes of the window run out before the caller uses it; the height
        // checks in other tests wait the same 300 ms.
        clock.advanceMilliseconds(300);
        return w;
    }
    static QStringList optionRows(const TLUpdateEngineV9Window& w) { return rows(w.optionsButton()); }
};

} // namespace

// Five items give four menus, since an item with nothing to fetch and one with a size but no
// address look alike. Every menu opens with the title row and a separator and closes with the same
// three rows, so an archive gives 2 + 2 + 1 + 3 = 8 rows and a page, which has no download row,
// gives 7.
TEST_F(UpdateActionsTest, TheOptionsMenuTakesOneOfFourShapes)
{
    TestHttpsServer server;
    const QByteArray archive(3000, 'a');
    QJsonObject noArchive = goodItem();
    QJsonObject noAddress = goodItem();
    // A size alone must not bring up "Update Now", because there is no address to fetch from.
    noAddress["c"] = 3000;
    noAddress["s"] = 5000;
    QJsonObject page = goodItem();
    page["u"] = "https://example.com/kestrix";
    // Size 0 with an address marks a page: "Update Now" can open it, but there is no file to
    // download or save.
    page["c"] = 0;
    struct Shape {
        const char* name;
        QJsonObject item;
        bool downloadFirst;
        QStringList rows;
    };
    const QStringList tail{QStringLiteral("Ignore Version 4.1"), QStringLiteral("-"), QStringLiteral("Settings")};
    const Shape shapes[] = {
        {"nothing to fetch", noArchive, false, QStringList{"", "-"} + tail},
        {"an archive without address", noAddress, false, QStringList{"", "-"} + tail},
        {"a page", page, false, QStringList{"", "-", "Update Now", "-"} + tail},
        {"an archive", archiveItem(server, archive, "Kestrix.zip"), false,
         QStringList{"", "-", "Update Now", "Download this update...", "-"} + tail},
        {"an archive already here", archiveItem(server, archive, "Kestrix.zip"), true,
         QStringList{"", "-", "Update Now", "Save this update...", "-"} + tail},
    };
    for (const Shape& shape : shapes) {
        TLUpdateEngineV9Window& w = windowShowing({shape.item});
        if (shape.downloadFirst) {
            choose(w, QStringLiteral("now"));
            ASSERT_TRUE(waitUntil([&] { return !w.engine().isDownloading; }));
            // The rows depend on whether a downloaded file is known, so the menu is built again
            // after the download; "Save this update..." then stands where "Download this
            // update..." was.
            w.rebuildOptionsButton();
        }
        EXPECT_EQ(optionRows(w), shape.rows) << shape.name;
        EXPECT_TRUE(w.optionsButton().pullsDown());
        // Images on the rows with tags, none on the separators.
        for (int row = 2; row < w.optionsButton().RowCount(); ++row)
            EXPECT_EQ(w.optionsButton().rowImage(row).isNull(), w.optionsButton().RowTagAt(row).isNil()) << shape.name << row;
        EXPECT_FALSE(w.optionsButton().rowImage(0).isNull());
        w.Close();
        // Gives the closed window a tick and a round of events to finish before the next shape
        // asks for its own window. The reference w must not be used past this point.
        clock.advanceMilliseconds(1);
        QCoreApplication::processEvents();
    }
}

TEST_F(UpdateActionsTest, IgnoringAsksFirstAndChoosingAgainStopsIgnoring)
{
    TLUpdateEngineV9Window& w = windowShowing({goodItem(QStringLiteral("hash-ig"))});
    // Reads the preference afresh on each call, so the same lambda shows the value before and
    // after each choice.
    auto stored = [] { return TLUpdateEngineV9::preferences()->stringValueForKey(QStringLiteral("updateAvailable")); };
    ASSERT_EQ(stored(), QStringLiteral("2026-07-01 09:00:00"));

    // Answers are queued ahead of the action, because the question is asked and answered inside
    // choose().
    interaction().press(Button::Cancel);
    choose(w, QStringLiteral("ignore"));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    const kx::MessageDialog asked = interaction().dialogs().first();
    EXPECT_EQ(asked.message, QStringLiteral("Are you sure you want to ignore this version?"));
    EXPECT_EQ(asked.explanation, QStringLiteral("You will no longer be notified about this update, \nthis update will "
                                                "still appear when selecting \"Check for Updates...\" from the Kestrix menu."));
    EXPECT_EQ(asked.actionButton.caption, QStringLiteral("Ignore"));
    // Cancel must leave both halves alone: no ignored ID is stored and the remembered update date
    // stays.
    EXPECT_EQ(TLUpdateEngineV9::ignoreUpdateID(), QString());
    EXPECT_EQ(stored(), QStringLiteral("2026-07-01 09:00:00"));

    interaction().pressCaption(QStringLiteral("Ignore"));
    choose(w, QStringLiteral("ignore"));
    // Ignoring stores the item's hash as the ignored ID and clears the remembered date; the two
    // have to change together, and both are undone further down.
    EXPECT_EQ(TLUpdateEngineV9::ignoreUpdateID(), QStringLiteral("hash-ig"));
    EXPECT_EQ(stored(), QString());
    // Looked up once and used again after the rebuild, which works because ignoring changes the
    // check mark of the row and not its caption or place.
    const int ignoreRow = optionRows(w).indexOf(QStringLiteral("Ignore Version 4.1"));
    EXPECT_FALSE(w.optionsButton().itemAtIndex(ignoreRow)->Checked());   // until the next rebuild
    w.rebuildOptionsButton();
    EXPECT_TRUE(w.optionsButton().itemAtIndex(ignoreRow)->Checked());

    choose(w, QStringLiteral("ignore"));
    // Still the two dialogs from before. Choosing the row of a version that is already ignored
    // takes the ignoring back at once, with no answer queued for it.
    EXPECT_EQ(interaction().dialogs().size(), 2);   // no question this time
    EXPECT_EQ(TLUpdateEngineV9::ignoreUpdateID(), QString());
    EXPECT_EQ(stored(), QStringLiteral("2026-07-01 09:00:00"));
    EXPECT_FALSE(w.optionsButton().itemAtIndex(ignoreRow)->Checked());
}

TEST_F(UpdateActionsTest, OptionClickTogglesTheAppearanceAndOpensNothing)
{
    TLUpdateEngineV9Window& w = windowShowing({goodItem()});
    // The starting appearance is read instead of assumed, so the test holds in light and dark
    // mode; two toggles must lead back to it.
    const bool dark = Tarnkit::isDark(w);
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    // True means the handler has used up the click, so the menu does not open. Without Option it
    // returns false below and the click goes on to the menu.
    EXPECT_TRUE(w.optionsButton_MouseDown(w.optionsButton(), 3, 3));
    EXPECT_NE(Tarnkit::isDark(w), dark);
    EXPECT_TRUE(w.optionsButton_MouseDown(w.optionsButton(), 3, 3));
    EXPECT_EQ(Tarnkit::isDark(w), dark);
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    EXPECT_FALSE(w.optionsButton_MouseDown(w.optionsButton(), 3, 3));
    EXPECT_TRUE(interaction().questions().isEmpty());
}

TEST_F(UpdateActionsTest, UpdateNowOpensThePageOfAnItemWithoutArchive)
{
    QJsonObject page = goodItem();
    page["u"] = "https://example.com/kestrix";
    page["c"] = 0;
    TLUpdateEngineV9Window& w = windowShowing({page});
    choose(w, QStringLiteral("now"));
    // The page is handed to the workspace to open, and the engine never enters its downloading
    // state.
    EXPECT_EQ(workspaceActions(), QStringList{QStringLiteral("open https://example.com/kestrix")});
    EXPECT_FALSE(w.engine().isDownloading);
    w.Show();
    clock.advanceMilliseconds(5);
    screenshot(w.widget(), QStringLiteral("update-page-plain"));
}

TEST_F(UpdateActionsTest, UpdateNowDownloadsIntoTheCacheFolderAndShowsItsProgress)
{
    TestHttpsServer server;
    const QByteArray archive(200000, 'z');
    TLUpdateEngineV9Window& w = windowShowing({archiveItem(server, archive, "Kestrix.zip")});
    // The user's own Caches folder; one that others could enter is made
    // private before anything is written into it.
    const kx::FileItem cache = TLUpdateEngineV9::cacheFolder();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache.nativePath(), QDir::homePath() + QStringLiteral("/Library/Caches/com.tarnwell.kestrix4"));
    QDir().mkpath(cache.nativePath());
    // Opens the folder to everyone on purpose, so that the check for 0700 below can only pass if
    // starting the download tightened an existing folder.
    ASSERT_EQ(::chmod(QFile::encodeName(cache.nativePath()).constData(), 0777), 0);
    // A leftover with the same name and other contents. If it were kept or appended to, the
    // comparison with the archive at the end would fail.
    QFile old(cache.child(QStringLiteral("Kestrix.zip")).nativePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    choose(w, QStringLiteral("now"));
    struct stat folder {};
    // lstat looks at the entry itself and does not follow a link, so the mode read here is that of
    // the folder at this very path. It is read while the download is still running, which shows
    // that the folder was closed before the file was complete.
    ASSERT_EQ(::lstat(QFile::encodeName(cache.nativePath()).constData(), &folder), 0);
    // The mask 07777 also takes in the set-ID and sticky bits, so the folder must have 0700 and
    // none of those.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_TRUE(w.engine().isDownloading);
    EXPECT_FALSE(w.changeInformation().visible());
    EXPECT_FALSE(w.optionsButton().visible());
    EXPECT_TRUE(w.buttonUpdateAction().visible());
    // One button serves both phases. During the download it is "Cancel", answers to the cancel key
    // and takes the place of the hidden options menu; afterwards it becomes "Update" and the
    // default button.
    EXPECT_EQ(w.buttonUpdateAction().caption(), QStringLiteral("Cancel"));
    EXPECT_TRUE(w.buttonUpdateAction().isCancel());
    EXPECT_FALSE(w.buttonUpdateAction().isDefault());
    EXPECT_EQ(w.buttonUpdateAction().top(), w.optionsButton().top());
    EXPECT_TRUE(w.downloadProgress().visible());
    EXPECT_EQ(w.updateTitle().text(), QStringLiteral("Downloading version \"4.1\"..."));
    // No rate can be worked out before the first progress tick, so the text makes no estimate yet.
    EXPECT_EQ(w.updateSubTitle().text(), QStringLiteral("Calculating time remaining..."));
    clock.advanceMilliseconds(300);
    // The hidden change text gives up its space: the window ends 20 below where that text began,
    // counted from the top of the page panel. The height is read after 300 ms because the change
    // takes time.
    EXPECT_EQ(w.height(), w.changeInformation().top() + 20 - w.PagePanel1().top());
    w.Show();
    clock.advanceMilliseconds(5);
    screenshot(w.widget(), QStringLiteral("update-downloading"));

    ASSERT_TRUE(waitUntil([&] { return !w.engine().isDownloading; }));
    EXPECT_EQ(w.engine().downloadedFile(), cache.child(QStringLiteral("Kestrix.zip")));
    EXPECT_EQ(w.buttonUpdateAction().caption(), QStringLiteral("Update"));
    EXPECT_TRUE(w.buttonUpdateAction().isDefault());
    EXPECT_FALSE(w.buttonUpdateAction().isCancel());
    EXPECT_FALSE(w.downloadProgress().visible());
    EXPECT_EQ(w.updateTitle().text(), QStringLiteral("Downloaded version 4.1"));
    EXPECT_EQ(w.updateSubTitle().text(), QStringLiteral("Click \"Update\" when ready to install."));
    QFile got(w.engine().downloadedFile().nativePath());
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), archive);   // the old file was deleted first
    // The download quarantine, as the file system tool reads it.
    QProcess getfattr;
    // The attribute is read with an outside tool, so the test does not lean on the code that wrote
    // it. If getfattr cannot be started, waitForFinished returns false and the test stops here.
    getfattr.start(QStringLiteral("getfattr"), {QStringLiteral("--only-values"), QStringLiteral("-n"),
                                                QStringLiteral("user.com.apple.quarantine"), got.fileName()});
    ASSERT_TRUE(getfattr.waitForFinished(10000));
    const QList<QByteArray> fields = getfattr.readAllStandardOutput().split(';');
    // The value is four fields parted by semicolons. The first and third are fixed and compared;
    // the second and fourth are left unchecked.
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], "0083");
    EXPECT_EQ(fields[2], "Kestrix");
    screenshot(w.widget(), QStringLiteral("update-archive-ready"));
}

// No server is needed: the test sets the engine's counters by hand and lets its timer tick. One
// tick with 1,000,000 new bytes in a second gives the rate, and (10,000,000 - 2,000,000) /
// 1,000,000 gives the 8 seconds remaining.
TEST_F(UpdateActionsTest, TheProgressTextFollowsTheBytesOnTheClock)
{
    TLUpdateEngineV9Window& w = windowShowing({goodItem()});
    TLUpdateEngineV9& e = w.engine();
    e.isDownloading = true;
    e.downloadProgressTotalSize = 10'000'000;
    e.downloadProgressCurrentValue = 2'000'000;
    e.downloadProgressLastValue = 1'000'000;
    e.progressCalculator().setMode(kx::Timer::Mode::Multiple);
    clock.advanceMilliseconds(1000);
    EXPECT_EQ(w.updateSubTitle().text(), Tarnkit::formatBytes(2'000'000) + QStringLiteral(" of ")
                                             + Tarnkit::formatBytes(10'000'000) + QStringLiteral(" at ")
                                             + Tarnkit::formatBytes(1'000'000) + QStringLiteral("ps. ")
                                             + Tarnkit::formatTimeDuration(8, Tarnkit::kTimeWords)
                                             + QStringLiteral(" remaining..."));
    // No new bytes: the text stays.
    const QString shown = w.updateSubTitle().text();
    // A tick without new bytes would mean a rate of zero and no finite time left, so the last text
    // is kept.
    clock.advanceMilliseconds(1000);
    EXPECT_EQ(w.updateSubTitle().text(), shown);
    // The timer repeats until it is switched off, so the test stops what it started.
    e.progressCalculator().setMode(kx::Timer::Mode::Off);
}

TEST_F(UpdateActionsTest, DownloadThroughTheSavePanelAndSaveAnArchiveElsewhere)
{
    TestHttpsServer server;
    const QByteArray archive(5000, 'd');
    TLUpdateEngineV9Window& w = windowShowing({archiveItem(server, archive, "Kestrix.zip")});
    const QString chosen = QDir(m_sandbox.scratch()).filePath(QStringLiteral("Chosen.zip"));

    // A cancelled panel must leave everything as it was; the same row is chosen again below, this
    // time with a path.
    interaction().cancelPanel();
    choose(w, QStringLiteral("download"));
    EXPECT_FALSE(w.engine().isDownloading);
    ASSERT_EQ(interaction().questions().size(), 1);
    // The panel suggests the file name from the end of the item's address and allows only that
    // name's type.
    EXPECT_EQ(interaction().questions().first().savePanel.nameFieldStringValue, QStringLiteral("Kestrix.zip"));
    EXPECT_EQ(interaction().questions().first().savePanel.allowedFileTypes, QStringList{QStringLiteral("zip")});

    interaction().choose({chosen});
    choose(w, QStringLiteral("download"));
    ASSERT_TRUE(waitUntil([&] { return !w.engine().isDownloading; }));
    // With the save panel the file goes straight to the chosen path, and that path, not one in the
    // cache folder, is what the engine remembers.
    EXPECT_EQ(w.engine().downloadedFile(), kx::FileItem(chosen));

    // Saved elsewhere: moved, remembered and revealed.
    w.rebuildOptionsButton();
    ASSERT_TRUE(optionRows(w).contains(QStringLiteral("Save this update...")));
    const QString moved = QDir(m_sandbox.scratch()).filePath(QStringLiteral("Moved.zip"));
    interaction().choose({moved});
    // A tag of its own sets this row apart from "download": it moves the file that is already here
    // and fetches nothing.
    choose(w, QStringLiteral("moveUpdateFile"));
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_TRUE(QFile::exists(moved));
    EXPECT_EQ(w.engine().downloadedFile(), kx::FileItem(moved));
    // The preference holds the path in URL form, not the native path, so the comparison goes
    // through urlPath() as well.
    EXPECT_EQ(TLUpdateEngineV9::preferences()->stringValueForKey(QStringLiteral("lastDownloadedFile")),
              kx::FileItem(moved).urlPath());
    EXPECT_TRUE(workspaceActions().contains(QStringLiteral("reveal ") + moved));
    EXPECT_TRUE(logLines().contains(QStringLiteral("optionsButton.Change moving file to ") + moved));
}

// Two downloads in one test: a package, which is opened and followed by quitting, and a zip, which
// is only revealed with instructions. The recorded actions and the quit count run on from the
// first part into the second, which is why the later checks expect quits to stay at 1.
TEST_F(UpdateActionsTest, UpdateInstallsAPackageAndAsksForAManualInstallOfOtherTypes)
{
    TestHttpsServer server;
    const QByteArray package(4000, 'p');
    {
        TLUpdateEngineV9Window& w = downloaded(server, package, QStringLiteral("Kestrix.pkg"));
        // What opens is the private copy of the checked package.
        const QString copy = TLUpdateEngineV9::cacheFolder().nativePath() + QStringLiteral("/Install/Kestrix.pkg");
        ASSERT_EQ(w.buttonUpdateAction().caption(), QStringLiteral("Update"));
        w.buttonUpdateAction().Push();
        EXPECT_TRUE(workspaceActions().contains(QStringLiteral("open ") + copy)) << workspaceActions().join('\n').toStdString();
        EXPECT_FALSE(w.visible());
        // Quitting is delayed: the window goes away at once, while the quit comes only within the
        // next 100 ms.
        EXPECT_EQ(quits, 0);
        clock.advanceMilliseconds(100);
        EXPECT_EQ(quits, 1);
        TLUpdateEngineV9::resetSharedState();
        // The window factory belongs to the shared state just reset, so it has to be set again
        // before the second window is asked for.
        TLUpdateEngineV9::setWindowFactory([] { return TLUpdateEngineV9Window::make(); });
        clock.advanceMilliseconds(1);
    }
    const QByteArray zip(4100, 'q');
    TLUpdateEngineV9Window& w = downloaded(server, zip, QStringLiteral("Kestrix.zip"));
    const QString path = w.engine().downloadedFile().nativePath();

    // With Option: revealed only.
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    w.buttonUpdateAction().Push();
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    EXPECT_TRUE(interaction().dialogs().isEmpty());
    // With Option held the button stops after revealing the file, so no dialog appears. The next
    // push reveals it again, which brings the count to 2.
    EXPECT_EQ(workspaceActions().filter(QStringLiteral("reveal")).size(), 1);

    w.buttonUpdateAction().Push();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    const kx::MessageDialog sheet = interaction().dialogs().first();
    EXPECT_EQ(sheet.message, QStringLiteral("Please manually install this update."));
    const QStringList lines = sheet.explanation.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    // Only the start and the end of the line are compared, since the words between the quotes
    // describe the file type and are not fixed by this test.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("This version of Kestrix doesn't know how to install this \"")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\", so please perfom a manual update.")));
    EXPECT_EQ(lines[1], QStringLiteral("1. Quit \"Kestrix\"."));
    EXPECT_EQ(lines[2], QStringLiteral("2. Double click the file \"Kestrix.zip\"."));
    EXPECT_EQ(workspaceActions().filter(QStringLiteral("reveal")).size(), 2);
    EXPECT_FALSE(workspaceActions().contains(QStringLiteral("open ") + path));
    EXPECT_EQ(quits, 1);

    // After Reset Cache there is no archive: the validation refuses.
    w.showPreferences();
    // Resetting the cache forgets the downloaded file but leaves the button usable, so the next
    // push reaches the validation with an empty file item. That must end in an alert, with no
    // further quit.
    w.prefsResetCache().Push();
    EXPECT_FALSE(w.engine().downloadedFile());
    w.buttonUpdateAction().Push();
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.last().message, QStringLiteral("Unable to validate the downloaded file"));
    EXPECT_EQ(alerts.last().explanation, QStringLiteral("Downloaded file is invalid"));
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdateActionsTest, CancelAndTheCloseGuardDuringADownload)
{
    TestHttpsServer server;
    const QByteArray archive(6000, 'c');
    QJsonObject item = archiveItem(server, archive, "Kestrix.zip");
    // The server answers slowly enough: the answer waits for the test.
    bool answer = false;
    // Replaces the plain route with one that holds its answer back until the flag turns true, so
    // the download cannot finish while the guard and the cancel button are being checked. The
    // handler captures locals by reference, so they have to live as long as it may run.
    server.route("/Kestrix.zip", [&](const QByteArray&) {
        while (!answer)
            QCoreApplication::processEvents();
        return Response{200, {}, archive, true};
    });
    TLUpdateEngineV9Window& w = windowShowing({item});
    // A weak reference taken early: after the last Close() the window may already be destroyed,
    // and w must not be touched to find out.
    const auto guard = w.guard();
    interaction().choose({QDir(m_sandbox.scratch()).filePath(QStringLiteral("K.zip"))});
    choose(w, QStringLiteral("download"));
    ASSERT_TRUE(w.engine().isDownloading);

    // The guard: Cancel keeps the window and the download, Close closes.
    interaction().press(Button::Cancel);
    // False means the close was refused. The download has to be still running afterwards, because
    // the cancel step below starts from it.
    EXPECT_FALSE(w.Close());
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Are you sure you wish to Close the current download?"));
    EXPECT_EQ(interaction().dialogs().first().explanation,
              QStringLiteral("You can restart it at any time, by selecting \"Updates\" from the \"Kestrix\" menu."));
    EXPECT_TRUE(w.engine().isDownloading);

    // Cancel on the main button brings the update page back.
    w.buttonUpdateAction().Push();
    EXPECT_FALSE(w.engine().isDownloading);
    EXPECT_TRUE(w.changeInformation().visible());
    EXPECT_TRUE(w.optionsButton().visible());
    EXPECT_FALSE(w.buttonUpdateAction().visible());
    EXPECT_FALSE(w.downloadProgress().visible());
    EXPECT_EQ(w.updateTitle().text(), QStringLiteral("4.1 is now available for this Mac."));
    // The size comes from the item's "c", here the 6000 bytes of the archive, and shows that the
    // title and subtitle are rebuilt from the item and not left at the progress texts.
    EXPECT_EQ(w.updateSubTitle().text(), Tarnkit::formatBytes(6000) + QStringLiteral(" download. Current version is 4.0 (400)."));
    clock.advanceMilliseconds(300);
    // The full height returns once the timed change has run, undoing the smaller download layout.
    EXPECT_EQ(w.height(), 400);
    EXPECT_TRUE(logLines().contains(QStringLiteral("Cancelling the download...")));
    // Releases the waiting handler, which would otherwise keep turning its loop.
    answer = true;

    // No download: closing asks nothing.
    const int asked = int(interaction().dialogs().size());
    // Setting the flag by hand is enough to make the guard ask, with no transfer behind it. The
    // count therefore goes up by exactly one, and the "Close" answer lets Close() return true.
    w.engine().isDownloading = true;
    interaction().pressCaption(QStringLiteral("Close"));
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(interaction().dialogs().size(), asked + 1);
    EXPECT_TRUE(guard.expired() || guard.lock()->isClosed());
}

TEST_F(UpdateActionsTest, AWindowWithoutDownloadClosesWithoutAQuestion)
{
    TLUpdateEngineV9Window& w = windowShowing({goodItem()});
    // No answer is queued, so both the result and the empty dialog list show that the guard stays
    // out of the way.
    EXPECT_TRUE(w.Close());
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

TEST_F(UpdateActionsTest, TheNextCheckLabelFollowsTheFrequencyAndTheLastCheck)
{
    // Taken once, so every row and every expected text counts from the same day.
    const kx::DateTime now;
    const auto daysAgo = [&now](int days) {
        kx::DateTime date = now;
        // Counts calendar days and keeps the time of day, so month ends and clock changes do not
        // shift the result. A negative argument goes forward: daysAgo(-7) is the same time a week
        // ahead.
        const QDate day = QDate(now.year(), now.month(), now.day()).addDays(-days);
        date.setFields(day.year(), day.month(), day.day(), now.hour(), now.minute(), now.second());
        return date;
    };
    const auto inDays = [&](int days) { return Tarnkit::relativeDate(daysAgo(-days)); };
    struct Row {
        const char* name;
        int frequency;
        std::optional<int> lastDaysAgo;
        QString expected;
    };
    // The weekly and monthly labels are the last check plus the interval, even when that is past:
    // 7 - 8 = -1 gives "Yesterday", and 7 - 30 gives 23 days ago. A month counts as 28 days, so 27
    // days ago gives "Tomorrow". Daily shows "Tomorrow" even after 30 days, and a weekly check
    // that never ran is due seven days from now.
    const Row rows[] = {
        {"daily", TLUpdateEngineV9::daily, 30, QStringLiteral("Tomorrow")},
        {"every launch", TLUpdateEngineV9::everyLaunch, 30, QStringLiteral("Next Launch")},
        {"never", TLUpdateEngineV9::never, 3, QStringLiteral("Never")},
        {"weekly, 7 days ago", TLUpdateEngineV9::weekly, 7, QStringLiteral("Today")},
        {"weekly, 8 days ago", TLUpdateEngineV9::weekly, 8, QStringLiteral("Yesterday")},
        {"weekly, 12 days ago", TLUpdateEngineV9::weekly, 12, Tarnkit::relativeDate(daysAgo(5))},
        {"weekly, 30 days ago", TLUpdateEngineV9::weekly, 30, Tarnkit::relativeDate(daysAgo(23))},
        {"weekly, never checked", TLUpdateEngineV9::weekly, std::nullopt, inDays(7)},
        {"monthly, 27 days ago", TLUpdateEngineV9::monthly, 27, QStringLiteral("Tomorrow")},
    };
    // Makes sure relativeDate really writes the number of days, since several rows below take
    // their expected text from that same function.
    EXPECT_TRUE(Tarnkit::relativeDate(daysAgo(5)).contains(QLatin1Char('5')));
    for (const Row& row : rows) {
        // A new dictionary for each row; otherwise the last check stored by an earlier row would
        // still be there for the "never checked" row, which stores none.
        TLUpdateEngineV9::setPreferences(kx::ns::Dictionary::makeMutable());
        TLUpdateEngineV9::setFrequency(row.frequency);
        if (row.lastDaysAgo)
            TLUpdateEngineV9::setLastUpdateCheck(daysAgo(*row.lastDaysAgo));
        EXPECT_EQ(TLUpdateEngineV9Window::nextCheckText(row.frequency), row.expected) << row.name;
    }
}

TEST_F(UpdateActionsTest, ThePreferencesPageFillsWithoutStoringAndStoresWhatTheUserChanges)
{
    TLUpdateEngineV9Window& w = makeWindow();
    TLUpdateEngineV9::setFrequency(TLUpdateEngineV9::monthly);
    TLUpdateEngineV9::setShowPrereleases(true);
    // Taken once the monthly and prerelease settings are stored, so it can be compared after each
    // filling of the page.
    const QString before = TLUpdateEngineV9::preferences()->description();
    for (int round = 0; round < 2; ++round) {
        // Puts the controls on values that differ from the settings, so the page has real work to
        // do. Changing the menu also stores a frequency, which is why both settings are put back
        // before the page is shown.
        w.prefsFrequencyMenu().setSelectedRowIndex(5);
        w.prefsIncludePrereleases().setValue(false);
        TLUpdateEngineV9::setFrequency(TLUpdateEngineV9::monthly);
        TLUpdateEngineV9::setShowPrereleases(true);
        // Leaves the preferences page, so that showPreferences() has to enter and fill it again in
        // both rounds.
        w.PagePanel1().setValue(0);
        w.showPreferences();
        EXPECT_EQ(w.prefsFrequencyMenu().selectedRowIndex(), 3);
        EXPECT_TRUE(w.prefsIncludePrereleases().value());
        // The flag must be down again after filling, and the unchanged description shows that
        // setting the controls from the settings did not write anything back.
        EXPECT_FALSE(w.updating);
        EXPECT_EQ(TLUpdateEngineV9::preferences()->description(), before);
        EXPECT_FALSE(w.prefsNextCheckDate().text().isEmpty());
    }
    // The user's changes are stored.
    w.prefsFrequencyMenu().setSelectedRowIndex(1);
    EXPECT_EQ(TLUpdateEngineV9::frequency(), TLUpdateEngineV9::daily);
    EXPECT_EQ(w.prefsNextCheckDate().text(), QStringLiteral("Tomorrow"));
    w.prefsIncludePrereleases().setValue(false);
    // For the check box the test calls the action handler itself after setting the value; the
    // handler is what stores the setting.
    w.prefsIncludePrereleases_Action(w.prefsIncludePrereleases());
    EXPECT_FALSE(TLUpdateEngineV9::showPrereleases());
    w.Show();
    clock.advanceMilliseconds(300);
    screenshot(w.widget(), QStringLiteral("update-preferences"));
}

TEST_F(UpdateActionsTest, ResetCacheTrashesTheArchiveFeedAndFolderOrRevealsTheFolder)
{
    TestHttpsServer server;
    const QByteArray archive(3000, 'r');
    TLUpdateEngineV9Window& w = downloaded(server, archive, QStringLiteral("Kestrix.zip"));
    const kx::FileItem cache = TLUpdateEngineV9::cacheFolder();
    ASSERT_TRUE(cache.exists());
    const kx::FileItem feed(QDir::homePath() + QStringLiteral("/Library/Caches/com.tarnwell.kestrix4/kestrix4.tluf"));
    QDir().mkpath(feed.parent().nativePath());
    QFile copy(feed.nativePath());
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("feed");
    copy.close();
    // Points the engine at the written feed copy, so that Reset Cache has a feed file to trash
    // besides the archive.
    w.engine().fileSync().localFile = feed;
    w.showPreferences();
    // A marker text: it stays when the reset only reveals the folder and goes when the reset
    // really runs.
    w.PrefsLastDataUpdate().setText(QStringLiteral("stale"));

    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    w.prefsResetCache().Push();
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    EXPECT_TRUE(workspaceActions().contains(QStringLiteral("reveal ") + cache.nativePath()));
    EXPECT_TRUE(cache.exists());
    EXPECT_EQ(w.PrefsLastDataUpdate().text(), QStringLiteral("stale"));

    // The second round finds no folder, feed or archive left and must end in the same empty state
    // without failing.
    for (int round = 0; round < 2; ++round) {
        w.PrefsLastDataUpdate().setText(QStringLiteral("stale"));
        w.prefsResetCache().Push();
        EXPECT_FALSE(cache.exists()) << round;
        EXPECT_FALSE(feed.exists());
        EXPECT_FALSE(w.engine().downloadedFile());
        EXPECT_TRUE(w.engine().updateData.isEmpty());
        EXPECT_EQ(w.PrefsLastDataUpdate().text(), QString());
        EXPECT_TRUE(TLUpdateEngineV9::preferences()->stringValueForKey(QStringLiteral("lastDownloadedFile")).isEmpty());
    }
    // The feed was moved to the user's Trash and not deleted outright, so it can still be
    // recovered.
    EXPECT_TRUE(QFile::exists(QDir::homePath() + QStringLiteral("/.Trash/kestrix4.tluf")));
}

TEST_F(UpdateActionsTest, ProductPageOpensOnlyTheFirstAddressAndCloseClosesTheWindow)
{
    TLUpdateEngineV9Window& w = makeWindow();
    const auto guard = w.guard();
    w.engine().productPageURL = QStringLiteral("https://example.com/product");
    w.productPageButton().Push();
    EXPECT_EQ(workspaceActions(), QStringList{QStringLiteral("open https://example.com/product")});

    auto close = kx::ui::MenuItem::create(QStringLiteral("Close"));
    // The window recognises the command by this name and not by its caption, so the hand-made item
    // needs it to count as the Close command.
    close->setName(QStringLiteral("fileClose"));
    ASSERT_TRUE(w.handlesMenu(QStringLiteral("fileClose")));
    EXPECT_TRUE(w.menuAction(*close));
    // Reading w is still possible here because no events have run since the close.
    EXPECT_TRUE(w.isClosed());
}

// A cache folder that is not this user's alone is never downloaded into: the
// error page names it, and nothing is fetched.
TEST_F(UpdateActionsTest, ACacheFolderThatIsNotPrivateShowsTheDownloadError)
{
    TestHttpsServer server;
    const QByteArray archive(2000, 'f');
    TLUpdateEngineV9Window& w = windowShowing({archiveItem(server, archive, "Kestrix.zip")});
    const kx::FileItem cache = TLUpdateEngineV9::cacheFolder();
    const QByteArray native = QFile::encodeName(cache.nativePath());
    const QString elsewhere = QDir::homePath() + QStringLiteral("/elsewhere");
    // The target is a real folder, so the link in the second row leads somewhere writable and only
    // the check for links can stop the download.
    QDir().mkpath(elsewhere);
    // Only the parent is made: each row puts its own obstacle at the cache path, and an existing
    // folder there would get in its way.
    QDir().mkpath(cache.parent().nativePath());
    struct Row {
        const char* what;
        std::function<void()> make;
        QString explanation;
    };
    // Each row's function builds one obstacle and names the expected message, where %1 stands for
    // the cache path filled in below. An ASSERT inside these functions leaves only the function,
    // not the whole test.
    QList<Row> rows = {
        {"a file where the folder goes", [&] { QFile blocker(cache.nativePath()); ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); },
         QStringLiteral("\"%1\" is not a folder.")},
        {"a link to a folder elsewhere", [&] { ASSERT_TRUE(QFile::link(elsewhere, cache.nativePath())); },
         QStringLiteral("\"%1\" is a link, not a folder.")},
    };
    // Only root can give a folder to another user; the owner check itself is
    // tested for any user with the folder primitive's own tests.
    if (::geteuid() == 0)
        rows.append({"another user's folder, open to all",
                     [&] {
                         QDir().mkpath(cache.nativePath());
                         // Open to all, so the folder would accept the file; the refusal can then
                         // come only from its owner.
                         ASSERT_EQ(::chmod(native.constData(), 0777), 0);
                         ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
                     },
                     QStringLiteral("The folder \"%1\" belongs to another user.")});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.make();
        // The same window serves all rows, so this also shows that the options menu still works
        // after an earlier error page.
        choose(w, QStringLiteral("now"));
        EXPECT_FALSE(w.engine().isDownloading);
        EXPECT_EQ(w.PagePanel1().value(), 0);
        EXPECT_EQ(w.progressTitle().text(), QStringLiteral("Unable to download new version"));
        EXPECT_EQ(w.progressMessage().text(), row.explanation.arg(cache.nativePath()));
        EXPECT_FALSE(w.engine().downloadedFile());
        // The folder is checked before any request goes out, so the count stays 0 across all rows.
        EXPECT_EQ(server.hitCount("GET"), 0);
        EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("/Kestrix.zip")));
        std::error_code ignored;
        // Clears the path for the next row, whose link could not be created over an existing
        // entry. remove_all removes a link itself and not its target, so the folder elsewhere
        // stays, and the error_code form does not throw if something cannot be removed.
        std::filesystem::remove_all(native.toStdString(), ignored);
    }
}
