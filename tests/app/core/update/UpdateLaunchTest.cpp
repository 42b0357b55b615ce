/*
 * Drives the update engine's launch logic without a feed or a real window, through its static
 * settings, its log and the posts it makes on a bus. The fixture fixes the build date and hands
 * the engine a factory whose window counts its runs, so a test can tell "no window made" from
 * "made and run once". Most tests store preferences, call checkAtLaunch or checkNow, and then
 * compare log lines, posts, stored entries and the window. The engine's state is static and
 * shared, so the overrides have to be in place before the call under test, and again after each
 * reset.
 */
#include "tests/support/UpdateEngineTestSupport.h"
#include "tests/support/UpdateTestSupport.h"

#include "app/core/update/UpdateBuildDate.h"
#include "app/core/update/UpdateFeedShape.h"

#include "shared/kit/ApplicationInfo.h"

#include "shared/bridge/Bundle.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace updatetest;

namespace {

// A window whose checks are only counted.
class CountingWindow : public TLUpdateEngineV9 {
public:
    // Replaces the engine's own check, so a test sees that a check was started and in which mode,
    // but nothing of its result.
    void run() override { ++runs; }
    int runs = 0;
};

// Holds the fixed build date, the window factory and direct access to the stored preferences.
// Reading and writing the raw entries lets a test tell a missing key from a default that a getter
// supplies.
class UpdateLaunchTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first; the build date and the factory are then laid over the state
        // it leaves.
        EngineTest::SetUp();
        // Stored announcements are compared with this date. Without the override the outcome would
        // hang on the day the tests were built.
        TLUpdateEngineV9::setBuildDateOverride(*kx::DateTime::fromSQLDateTime(kBuildDate, 0.0));
        // The lambda keeps a plain pointer to the window it returns. It captures this, so it must
        // not be called once the fixture is gone.
        TLUpdateEngineV9::setWindowFactory([this] {
            window = new CountingWindow;
            return window;
        });
    }
    // Returns the stored object itself, or null when the key is missing, with no default put in
    // its place.
    static kx::ns::Ref<kx::ns::Object> entry(const QString& key)
    {
        return TLUpdateEngineV9::preferences()->objectForKey(key);
    }
    // Writes text past the setters, so nothing is validated, logged or posted by them. Copying the
    // whole record first keeps the other keys, and it allows a text where the engine expects a
    // number.
    static void storeText(const QString& key, const QString& text)
    {
        auto record = kx::ns::refCast<kx::ns::Dictionary>(TLUpdateEngineV9::preferences()->mutableCopy());
        record->setObject(kx::ns::String::make(text), key);
        TLUpdateEngineV9::setPreferences(record);
    }

    // Null means the factory has not run since the last reset of this pointer. A test that deletes
    // the window must also clear this, or the next comparison would use a dangling pointer.
    CountingWindow* window = nullptr;
};

TEST_F(UpdateLaunchTest, FirstLaunchReadsDefaultsAndStoresNothing)
{
    EXPECT_EQ(TLUpdateEngineV9::frequency(), TLUpdateEngineV9::weekly);
    EXPECT_FALSE(TLUpdateEngineV9::lastUpdateCheck());
    EXPECT_FALSE(TLUpdateEngineV9::showPrereleases());
    EXPECT_EQ(TLUpdateEngineV9::ignoreUpdateID(), "");
    // Reading the settings must not create the preferences file; the defaults above come from the
    // getters.
    EXPECT_FALSE(QFile::exists(kx::ns::UserDefaults::standard().path()));

    // Entries of the wrong type read as absent.
    storeText("frequency", "2");
    EXPECT_EQ(TLUpdateEngineV9::frequency(), TLUpdateEngineV9::weekly);
    // The setter replaces the text entry of the wrong type, after which the getter finds a value
    // it accepts.
    TLUpdateEngineV9::setFrequency(TLUpdateEngineV9::daily);
    EXPECT_EQ(TLUpdateEngineV9::frequency(), TLUpdateEngineV9::daily);

    // Blanks remove the ignored version, and the setter logs them.
    TLUpdateEngineV9::setIgnoreUpdateID("abc=");
    EXPECT_EQ(TLUpdateEngineV9::ignoreUpdateID(), "abc=");
    TLUpdateEngineV9::setIgnoreUpdateID("   ");
    EXPECT_FALSE(entry("ignoreUpdateID"));
    // Four blanks follow the name, one more than the three passed in, so the log gets the text
    // untrimmed although the entry is removed.
    EXPECT_TRUE(logHas("ignoreUpdateID.Set    "));
    // Keys the engine does not know survive its writes.
    storeText("somethingElse", "kept");
    TLUpdateEngineV9::setShowPrereleases(true);
    EXPECT_TRUE(TLUpdateEngineV9::showPrereleases());
    EXPECT_TRUE(entry("somethingElse"));
}

// The prefix is the class name with its dot, matched without regard to case. A line that lacks it,
// such as the third, stays whole.
TEST_F(UpdateLaunchTest, LogLinesLoseTheClassPrefix)
{
    TLUpdateEngineV9::addToLog("TLUpdateEngineV9.run processing passed update data.");
    TLUpdateEngineV9::addToLog("tlupdateenginev9.lower");
    TLUpdateEngineV9::addToLog("Item 1 available");
    EXPECT_EQ(logLines(), QStringList({"run processing passed update data.", "lower", "Item 1 available"}));
    // The raw log starts each line with a time, whose hour may have one digit; logLines gives the
    // text without it.
    EXPECT_TRUE(TLUpdateEngineV9::updateLog().first().contains(QRegularExpression("^\\d{1,2}:\\d{2}:\\d{2}")));
}

TEST_F(UpdateLaunchTest, SetUpdateAvailablePostsEveryCall)
{
    TLUpdateEngineV9::setUpdateAvailable("2026-07-01 09:00:00");
    EXPECT_TRUE(TLUpdateEngineV9::updateAvailable());
    EXPECT_EQ(entry("updateAvailable")->description(), "2026-07-01 09:00:00");
    // Blank text stands for "no update": the entry is removed rather than stored as blanks, and
    // false is still posted.
    TLUpdateEngineV9::setUpdateAvailable("   ");
    EXPECT_FALSE(TLUpdateEngineV9::updateAvailable());
    EXPECT_FALSE(entry("updateAvailable"));
    EXPECT_EQ(bus->posts, QStringList({"TLUpdateEngineV9.updateAvailable=true", "TLUpdateEngineV9.updateAvailable=false"}));
}

TEST_F(UpdateLaunchTest, StillValidAnnouncement)
{
    // Stored past the setter so that the one post expected below can come from checkAtLaunch
    // alone. The date has to be later than kBuildDate, since an equal one counts as outdated.
    storeText("updateAvailable", "2026-06-01 12:00:01");
    // With "Never" the schedule makes no window, so the null window below shows that a valid
    // announcement does not start a check by itself.
    TLUpdateEngineV9::setFrequency(TLUpdateEngineV9::never);
    TLUpdateEngineV9::checkAtLaunch();
    EXPECT_TRUE(TLUpdateEngineV9::updateAvailable());
    EXPECT_EQ(bus->posts, QStringList({"TLUpdateEngineV9.updateAvailable=true"}));
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(logHas("checkAtLaunch updateAvailable message still valid."));

    // Shown on silent checks: a check at every launch, even with "Never", in
    // the window's own mode, and the last check date stays unwritten.
    TLUpdateEngineV9::showIfUpdatesFoundWhileOnSilent = true;
    // Drops the post of the first launch, so the empty list below speaks for the second launch
    // alone.
    bus->posts.clear();
    TLUpdateEngineV9::checkAtLaunch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->runs, 1);
    EXPECT_EQ(window->mode, TLUpdateEngineV9::interactive);
    EXPECT_TRUE(bus->posts.isEmpty());
    EXPECT_FALSE(entry("lastUpdateCheck"));
}

TEST_F(UpdateLaunchTest, OutdatedAnnouncementClearsTheStaleArchive)
{
    installMainBundle();
    // The user's own Caches folder, never the temporary folder all users share.
    const QString tmp = sandbox().path("tmp");
    QDir().mkpath(tmp);
    // TMPDIR now points into the sandbox. If the cache folder were derived from it, the path
    // compared below would differ.
    sandbox().setEnv("TMPDIR", tmp.toUtf8());
    const kx::FileItem cache = TLUpdateEngineV9::cacheFolder();
    EXPECT_EQ(cache.nativePath(), QDir::homePath() + "/Library/Caches/com.tarnwell.kestrix4");
    QDir().mkpath(cache.nativePath());
    const kx::FileItem archive = cache.child("Kestrix-4.0.zip");
    QFile file(archive.nativePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The entry holds the URL form of the path, while QFile above works with the native one, so
    // the engine has to convert it back to find the archive.
    storeText("lastDownloadedFile", archive.urlPath());
    storeText("updateAvailable", kBuildDate);   // the same second: no longer valid
    TLUpdateEngineV9::setFrequency(TLUpdateEngineV9::never);

    TLUpdateEngineV9::checkAtLaunch();
    EXPECT_TRUE(logHas("checkAtLaunch update is not valid"));
    EXPECT_FALSE(entry("updateAvailable"));
    EXPECT_EQ(bus->posts, QStringList({"TLUpdateEngineV9.updateAvailable=false"}));
    EXPECT_FALSE(archive.exists());
    EXPECT_TRUE(logHas("checkAtLaunch removed \"Kestrix-4.0.zip\"."));
    // The file is removed but its entry stays, so a later launch can meet a path with nothing
    // behind it.
    EXPECT_TRUE(entry("lastDownloadedFile"));
    // Clearing an outdated announcement does not end the launch: the schedule is still consulted
    // afterwards.
    EXPECT_TRUE(logHas("checkAtLaunch check for update is set to \"Never\"."));

    // An archive elsewhere is left alone.
    const QString elsewhere = sandbox().path("Kestrix-4.0.zip");
    QFile other(elsewhere);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    storeText("lastDownloadedFile", kx::FileItem(elsewhere).urlPath());
    // The first launch removed the announcement, so an outdated one is stored again. Without it
    // the launch would not reach the clean-up, and the archive would survive for the wrong reason.
    storeText("updateAvailable", "2020-01-01 00:00:00");
    TLUpdateEngineV9::checkAtLaunch();
    EXPECT_TRUE(QFile::exists(elsewhere));
}

// Each case is one launch with its own clock and preferences. Cases sit on both sides of a limit:
// 23 hours are 0 whole days and too few for daily, 24 hours are 1 and enough; 6 * 24 + 23 = 167
// hours are still 6 days for weekly.
TEST_F(UpdateLaunchTest, Schedule)
{
    struct Case {
        const char* name;
        // A plain int, so that a value outside the engine's named ones, here 7, can be stored too.
        int frequency;
        // Without a value no date is stored at all, which differs from a date long past.
        std::optional<double> hoursSinceLastCheck;   // negative: in the future
        bool checks;
        // The log line to look for; when empty, the log is not examined.
        QString line;
    };
    const Case cases[] = {
        {"daily, 23 hours", TLUpdateEngineV9::daily, 23, false,
         "checkAtLaunch it only been 0 days since the last update check, needs to be at least one."},
        {"daily, 24 hours", TLUpdateEngineV9::daily, 24, true, ""},
        {"weekly, 6 days 23 hours", TLUpdateEngineV9::weekly, 6 * 24 + 23, false,
         "checkAtLaunch it only been 6 days since the last update check, needs to be at least 7."},
        {"weekly, 7 days", TLUpdateEngineV9::weekly, 7 * 24, true, ""},
        {"monthly, 27 days", TLUpdateEngineV9::monthly, 27 * 24, false,
         "checkAtLaunch it only been 27 days since the last update check, needs to be at least 28."},
        {"weekly, clock set back", TLUpdateEngineV9::weekly, -30, false, ""},
        {"weekly, never checked", TLUpdateEngineV9::weekly, std::nullopt, true,
         "checkAtLaunch no last check date found in the settings, run the check."},
        {"every launch", TLUpdateEngineV9::everyLaunch, 1, true, "checkAtLaunch check for update is set to every launch."},
        {"unknown value", 7, 1, true, ""},
        {"never", TLUpdateEngineV9::never, std::nullopt, false, "checkAtLaunch check for update is set to \"Never\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands still during a case, so the date the engine writes and the one read
        // afterwards agree to the second. Its value is a whole number of seconds, so nothing is
        // lost in the stored text.
        kx::ManualClock clock(1'790'000'000'000);
        // The reset comes before the overrides; the other way round it could undo them.
        TLUpdateEngineV9::resetSharedState();
        TLUpdateEngineV9::setBuildDateOverride(*kx::DateTime::fromSQLDateTime(kBuildDate, 0.0));
        // Otherwise the window of an earlier case would pass for one made by this launch.
        window = nullptr;
        TLUpdateEngineV9::setWindowFactory([this] {
            window = new CountingWindow;
            return window;
        });
        // An address must be present, because without one the launch runs no check whatever the
        // schedule says.
        TLUpdateEngineV9::updateFileURLDefault = "https://127.0.0.1:1/kestrix/kestrix4.tluf";
        // A new record instead of storeText, so no last check date is carried over from the case
        // before.
        auto record = kx::ns::Dictionary::makeMutable();
        record->setObject(kx::ns::Number::withInteger(c.frequency), "frequency");
        QString stored;
        if (c.hoursSinceLastCheck) {
            const double hours = *c.hoursSinceLastCheck;
            // For 24 hours this goes back 86,400,000 ms; for -30 it goes 108,000,000 ms forward,
            // which puts the last check after the present time.
            stored = kx::DateTime::fromMSecsSinceEpoch(clock.wallMilliseconds() - qint64(hours * 3600'000)).sqlDateTime();
            record->setObject(kx::ns::String::make(stored), "lastUpdateCheck");
        }
        TLUpdateEngineV9::setPreferences(record);

        TLUpdateEngineV9::checkAtLaunch();
        EXPECT_EQ(window != nullptr, c.checks);
        if (window) {
            EXPECT_EQ(window->runs, 1);
            EXPECT_EQ(window->mode, TLUpdateEngineV9::silent);
            EXPECT_EQ(window->updateFileURL, TLUpdateEngineV9::updateFileURLDefault);
        }
        const QString now = kx::DateTime().sqlDateTime();
        const auto lastCheck = entry("lastUpdateCheck");
        // A scheduled check moves the date to now, while "every launch" runs without touching it.
        // A launch that does not check leaves the stored text, which is empty when the case stored
        // none and then matches a missing entry.
        const QString expectedCheck = c.checks && c.frequency != TLUpdateEngineV9::everyLaunch ? now : stored;
        EXPECT_EQ(lastCheck ? lastCheck->description() : QString(), expectedCheck);
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(logHas(c.line)) << logLines().join('\n').toStdString();
        }
    }
}

TEST_F(UpdateLaunchTest, DisabledOrWithoutAddress)
{
    QList<bool> enabled;
    TLUpdateEngineV9::updateFileURLDefault = "https://example.invalid/kestrix4.tluf";
    // The enabler is called at once on being set, which accounts for the first true in the list
    // below; the two setDisable calls add false and true.
    TLUpdateEngineV9::setMenuItemEnabler([&](bool on) { enabled << on; });
    TLUpdateEngineV9::setDisable(true);
    TLUpdateEngineV9::checkAtLaunch();
    TLUpdateEngineV9::checkNow();
    // While disabled, both calls return before they write even a log line.
    EXPECT_TRUE(TLUpdateEngineV9::updateLog().isEmpty());
    EXPECT_EQ(window, nullptr);

    // The menu command checks in the one window and shows it.
    TLUpdateEngineV9::setDisable(false);
    EXPECT_EQ(enabled, QList<bool>({true, false, true}));
    TLUpdateEngineV9::checkNow();
    ASSERT_NE(window, nullptr);
    int shows = 0;
    // Connected after the first checkNow, so the count covers the menu command alone.
    QObject::connect(window, &TLUpdateEngineV9::showRequested, [&] { ++shows; });
    CountingWindow* first = window;
    EXPECT_TRUE(TLUpdateEngineV9::menuItemAction());
    EXPECT_EQ(window, first);
    // One run from checkNow and one from the menu command, both on the same window.
    EXPECT_EQ(window->runs, 2);
    EXPECT_EQ(shows, 1);
    // Deleting stands for closing. The engine is not told, so it has to notice by itself that its
    // window is gone.
    delete window;
    window = nullptr;
    // A closed window is not reused.
    TLUpdateEngineV9::checkNow();
    EXPECT_NE(window, nullptr);
    delete window;
    window = nullptr;

    // No address (a build without a feed): the item stays off, and the
    // scheduled check moves the date on and runs nothing.
    TLUpdateEngineV9::updateFileURLDefault.clear();
    // Called again so that the enabler reports afresh: not being disabled is not enough when the
    // address is empty.
    TLUpdateEngineV9::setDisable(false);
    EXPECT_EQ(enabled.last(), false);
    EXPECT_FALSE(TLUpdateEngineV9::canCheck());
    TLUpdateEngineV9::checkAtLaunch();
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(entry("lastUpdateCheck"));
}

// The date the build recorded, at GMT: a program copied or installed later
// (its executable a new file) keeps it, so it is still offered the updates
// built between its build and its copy.
TEST_F(UpdateLaunchTest, BuildDateIsTheRecordedOneWhateverTheExecutablesDates)
{
    // Takes away the fixture's date, so the engine falls back on the recorded one.
    TLUpdateEngineV9::setBuildDateOverride(std::nullopt);
    const QString copy = sandbox().path("Kestrix");
    // The copy is a new file with dates of its own, which would show if the engine read them.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    const kx::FileItem before = Tarnkit::application().executableFile;
    Tarnkit::application().executableFile = kx::FileItem(copy);
    const kx::DateTime build = TLUpdateEngineV9::buildDateAtGMT();
    // The application object is shared by the whole program, so it is put back before anything is
    // compared.
    Tarnkit::application().executableFile = before;
    EXPECT_EQ(build.sqlDateTime(), QString::fromLatin1(UpdateBuildDate::kRecorded));
    // The same text read as GMT must give the same seconds; reading it in the local zone would
    // shift them by the zone's offset.
    EXPECT_EQ(build.totalSeconds(), *UpdateFeedShape::gmtSeconds(build.sqlDateTime()));
}

} // namespace
