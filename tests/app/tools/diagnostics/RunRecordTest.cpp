// The run record: the launch check over earlier records and boot sessions,
// the trackers' record and log lines, sleep states; the record read back by
// python3's plistlib from the defaults file.
#include "app/tools/diagnostics/TarnkitAppDiagnostics.h"

#include "shared/bridge/gui/UserNotifications.h"
#include "shared/kit/ApplicationInfo.h"

#include "platform/core/DateTime.h"

#include "platform/core/ManualClock.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/Plistlib.h"

#include <QJsonObject>

namespace kxtest {
namespace {

using kx::ns::Dictionary;
using kx::ns::Ref;

// The arguments of one handleCrashDetected call, kept so that a test can check them after the
// detector has returned.
struct CrashEvent {
    QString reference;
    QString second;
    bool restarted = false;
};

// The application's detector with its event recorded.
class RecordingDetector : public NodwellCrashDetector {
public:
    // Static because the launch check runs inside make, before the test holds the detector it
    // could ask. The list therefore outlives each detector and has to be cleared before every test
    // and every table case, or events of an earlier launch would be counted again.
    inline static QList<CrashEvent> events;

protected:
    // Friendship is not inherited, so this class has to grant TarnkitAppDiagnostics access to its
    // protected members itself.
    friend class TarnkitAppDiagnostics;
    void handleCrashDetected(const QString& reference, const QString& second, bool restarted) override
    {
        events.append({reference, second, restarted});
    }
};

class RunRecordTest : public GuiTest {
protected:
    // The base fixture goes first because the sandbox is used here. Each test starts in boot
    // session BOOT-A, with no events and with tracker logging off.
    void SetUp() override
    {
        GuiTest::SetUp();
        RecordingDetector::events.clear();
        TarnkitAppDiagnostics::logMessages = false;
        kx::SystemLog::setSink([this](const QString& line) { m_log << line; });
        m_sandbox.setEnv("KX_BOOT_SESSION", QByteArray("BOOT-A"));
    }
    void TearDown() override
    {
        // The sink's lambda holds this fixture's address, so it has to go before the fixture does.
        // The logging switch is static and would otherwise leak into the next test.
        kx::SystemLog::setSink({});
        TarnkitAppDiagnostics::logMessages = false;
        GuiTest::TearDown();
    }
    static kx::ns::UserDefaults& defaults() { return kx::ns::UserDefaults::standard(); }
    // The stored record as plistlib reads the domain file.
    static QJsonObject record()
    {
        // Read from the file on disk, not through the defaults object, so a change that was never
        // written out shows up as a failure. A missing record gives an empty object.
        return plistlib::read(defaults().path()).toObject().value(TarnkitAppDiagnostics::kRecordKey).toObject();
    }
    // Tells a missing record from one that merely lacks a key, which record() cannot do since both
    // look like an absent value there.
    static bool recordStored()
    {
        return plistlib::read(defaults().path()).toObject().contains(TarnkitAppDiagnostics::kRecordKey);
    }
    // The delivered notifications pile up over the table's cases, so the checks compare with a
    // count taken before the launch.
    QList<kx::ns::Object*> notifications() const { return userNotifications::deliveredNotifications(); }

    QStringList m_log;
};

// Each case plants the record an earlier run would have left, picks the boot session, and makes a
// detector. It then checks the event, the notification and the new record that replaces the old
// one.
TEST_F(RunRecordTest, LaunchCheckOverEarlierRecordsAndBootSessions)
{
    struct Case {
        const char* label;
        bool previous;
        QList<std::pair<QString, QString>> keys;   // text keys of the previous record
        bool sameBoot;
        // Where there is a previous record but no method, one event still comes, and its reference
        // is empty. Only the case without a previous record expects no event at all.
        QString reference;                          // the event's, empty: none expected
        QString notificationRef;
    };
    // The reference joins functionName and checkPoint with a dot: "Doc.build" and "Saving" give
    // "Doc.build.Saving". An empty checkpoint adds no trailing dot, and without a method the
    // notification says "not available" while the event's reference stays empty.
    const QList<Case> cases = {
        {"none", false, {}, true, {}, {}},
        {"without method, same boot", true, {}, true, {}, QStringLiteral("not available")},
        {"without method, restarted", true, {}, false, {}, QStringLiteral("not available")},
        {"method and checkpoint", true,
         {{QStringLiteral("functionName"), QStringLiteral("Doc.build")}, {QStringLiteral("checkPoint"), QStringLiteral("Saving")}},
         true, QStringLiteral("Doc.build.Saving"), QStringLiteral("Doc.build.Saving")},
        {"method and checkpoint, restarted", true,
         {{QStringLiteral("functionName"), QStringLiteral("Doc.build")}, {QStringLiteral("checkPoint"), QStringLiteral("Saving")}},
         false, QStringLiteral("Doc.build.Saving"), QStringLiteral("Doc.build.Saving")},
        {"empty checkpoint", true,
         {{QStringLiteral("functionName"), QStringLiteral("Doc.build")}, {QStringLiteral("checkPoint"), QString()}},
         true, QStringLiteral("Doc.build"), QStringLiteral("Doc.build")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingDetector::events.clear();
        const qsizetype before = notifications().size();
        defaults().removeObjectForKey(TarnkitAppDiagnostics::kRecordKey);
        if (c.previous) {
            Ref<Dictionary> previous = Dictionary::makeMutable();
            previous->setObject(kx::ns::String::make(QStringLiteral("BOOT-A")), QStringLiteral("BootSessionUUID"));
            // This value is beyond a signed 32-bit integer, and its half is exact in a double. The
            // plain equality check below would thus catch a value cut to an int or a float on its
            // way through the defaults.
            previous->setObject(kx::ns::Number::withDouble(3'900'000'000.5), QStringLiteral("lastUpdateTotalSeconds"));
            for (const auto& [key, value] : c.keys)
                previous->setObject(kx::ns::String::make(value), key);
            ASSERT_TRUE(defaults().setObject(previous, TarnkitAppDiagnostics::kRecordKey));
        }
        // Set before make, which does the comparing. The planted record always says BOOT-A, so
        // BOOT-B stands for a restart between the runs.
        m_sandbox.setEnv("KX_BOOT_SESSION", c.sameBoot ? QByteArray("BOOT-A") : QByteArray("BOOT-B"));
        auto detector = TarnkitAppDiagnostics::make<RecordingDetector>();

        if (!c.previous) {
            EXPECT_TRUE(RecordingDetector::events.isEmpty());
            EXPECT_EQ(notifications().size(), before);
            EXPECT_EQ(detector->LastTotalSecondsBeforeCrash, 0.0);
        } else {
            ASSERT_EQ(RecordingDetector::events.size(), 1);
            EXPECT_EQ(RecordingDetector::events[0].reference, c.reference);
            EXPECT_EQ(RecordingDetector::events[0].second, QString());
            EXPECT_EQ(RecordingDetector::events[0].restarted, !c.sameBoot);
            EXPECT_EQ(detector->LastTotalSecondsBeforeCrash, 3'900'000'000.5);
            ASSERT_EQ(notifications().size(), before + 1);
            userNotifications::userNotification shown(notifications().last());
            const QString app = Tarnkit::infoLocalizedAppName();
            EXPECT_EQ(shown.title(), QStringLiteral("Possible ") + app + QStringLiteral(" crash"));
            EXPECT_EQ(shown.informativeText(), app + QStringLiteral(" unexpectedly quit. Please report this to Tarnwell. Ref: ")
                                                   + c.notificationRef);
            EXPECT_EQ(shown.actionButtonTitle(), QStringLiteral("Report"));
            kx::ns::Dictionary* info = shown.userInfoNSDictionary();
            ASSERT_TRUE(info);
            // A missing key gives nullopt, which equals neither true nor false, so an absent flag
            // cannot pass for a false one.
            auto flag = [&](const QString& key) {
                auto* number = kx::ns::objectCast<kx::ns::Number>(info->borrowObjectForKey(key));
                return number ? std::optional<bool>(number->boolValue()) : std::nullopt;
            };
            EXPECT_EQ(flag(TarnkitAppDiagnostics::kFromDetectorKey), std::optional<bool>(true));
            EXPECT_EQ(flag(TarnkitAppDiagnostics::kRestartedKey), std::optional<bool>(!c.sameBoot));
            // The notification carries the earlier run's method and checkpoint itself, since the
            // stored record has been replaced by now.
            for (const auto& [key, value] : c.keys)
                EXPECT_EQ(info->stringValueForKey(key), value);
        }
        // A new record in every case: only the boot session and the time.
        const QJsonObject now = record();
        // keys() comes back sorted, so the comparison is exact: it also proves that the method and
        // checkpoint of the earlier run were not carried over.
        EXPECT_EQ(now.keys(), (QStringList{QStringLiteral("BootSessionUUID"), QStringLiteral("lastUpdateTotalSeconds")}));
        EXPECT_EQ(now.value(QStringLiteral("BootSessionUUID")).toString(),
                  c.sameBoot ? QStringLiteral("BOOT-A") : QStringLiteral("BOOT-B"));
        // This test runs on the real clock, hence the five seconds of tolerance.
        EXPECT_NEAR(now.value(QStringLiteral("lastUpdateTotalSeconds")).toDouble(), kx::DateTime::now().totalSeconds(), 5);
        // The detector's end (the quit) removes the record.
        detector.reset();
        EXPECT_FALSE(recordStored());
    }
}

TEST_F(RunRecordTest, UnreadableBootSessionCountsAsRestartAndTwoLaunchesEachReport)
{
    // With this setting no boot session is stored, so later launches have nothing to match and
    // report a restart.
    m_sandbox.setEnv("KX_BOOT_SESSION", QByteArray(""));
    auto first = TarnkitAppDiagnostics::make<RecordingDetector>();
    EXPECT_FALSE(record().contains(QStringLiteral("BootSessionUUID")));
    // No quit: the object is dropped without its end, as a crash leaves it.
    auto second = TarnkitAppDiagnostics::make<RecordingDetector>();
    auto third = TarnkitAppDiagnostics::make<RecordingDetector>();
    // Three launches give two events: the first finds no record, the second finds the first's and
    // the third finds the second's. All three handles are still held here, so no detector's end
    // has removed a record in between.
    ASSERT_EQ(RecordingDetector::events.size(), 2);
    EXPECT_TRUE(RecordingDetector::events[0].restarted);
    EXPECT_TRUE(RecordingDetector::events[1].restarted);
    EXPECT_GT(third->LastTotalSecondsBeforeCrash, 0);
}

TEST_F(RunRecordTest, NestedAndOutOfOrderTrackersRewriteTheRecordAndLogATree)
{
    // Put in place before the detector and trackers, so that the logged times depend only on the
    // advances below. They are in microseconds: 250'000 is logged as 250 milliseconds.
    kx::ManualClock clock;
    TarnkitAppDiagnostics::logMessages = true;
    auto detector = TarnkitAppDiagnostics::make<RecordingDetector>();
    // Drops whatever the launch logged, as the whole log is compared below.
    m_log.clear();

    auto outer = detector->startWithMethodName(QStringLiteral("Doc.build"), QStringLiteral("Start"));
    EXPECT_EQ(detector->checkPointWithMethodName(), QStringLiteral("Doc.build.Start"));
    clock.advance(1'234'600);
    outer->setCheckpoint(QStringLiteral("Signing"));
    {
        // Starting with a null checkpoint leaves the key out of the record, while setting a null
        // one later stores it as an empty text. Both still log a checkpoint line, and neither adds
        // a dot to the reference.
        auto inner = detector->startWithMethodName(QStringLiteral("Doc.sign"), QString());
        EXPECT_EQ(record().value(QStringLiteral("functionName")).toString(), QStringLiteral("Doc.sign"));
        EXPECT_FALSE(record().contains(QStringLiteral("checkPoint")));
        clock.advance(250'000);
        inner->setCheckpoint(QString());
        EXPECT_TRUE(record().contains(QStringLiteral("checkPoint")));
        EXPECT_EQ(record().value(QStringLiteral("checkPoint")).toString(), QString());
        EXPECT_EQ(detector->checkPointWithMethodName(), QStringLiteral("Doc.sign"));
    }
    // Back to the outer method and its last checkpoint.
    EXPECT_EQ(detector->checkPointWithMethodName(), QStringLiteral("Doc.build.Signing"));
    clock.advance(10'000);
    outer.reset();
    EXPECT_FALSE(record().contains(QStringLiteral("functionName")));
    EXPECT_FALSE(record().contains(QStringLiteral("checkPoint")));
    EXPECT_EQ(detector->checkPointWithMethodName(), QString());

    // Thousands of milliseconds are grouped as the user's format groups them.
    const QString group = QLocale().groupSeparator();
    // Each enclosing tracker adds one "|" in front; "+" starts a method, "├" is a checkpoint and
    // "-" the end. Times count from that tracker's own start and are rounded: 1'234'600
    // microseconds is 1,235 ms, and with 250'000 and 10'000 more the outer ends at 1'494'600, or
    // 1,495 ms.
    EXPECT_EQ(m_log, (QStringList{
                         QStringLiteral("+ Doc.build"),
                         QStringLiteral("├0 Start"),
                         QStringLiteral("├1") + group + QStringLiteral("235 Signing"),
                         QStringLiteral("|+ Doc.sign"),
                         QStringLiteral("|├0 "),
                         QStringLiteral("|├250 "),
                         QStringLiteral("|-250 Doc.sign"),
                         QStringLiteral("-1") + group + QStringLiteral("495 Doc.build"),
                     }));

    // Out of order: the outer ends first and the record names the inner one.
    m_log.clear();
    TarnkitAppDiagnostics::logMessages = false;
    auto first = detector->startWithMethodName(QStringLiteral("A.outer"), QStringLiteral("one"));
    auto second = detector->startWithMethodName(QStringLiteral("B.inner"), QStringLiteral("two"));
    // The spacer shows the depth at the start: one tracker was open, so one bar.
    EXPECT_EQ(second->spacer, QStringLiteral("|"));
    // Ending a tracker takes out that very tracker, not the newest one, so the inner stays
    // current.
    first.reset();
    EXPECT_EQ(detector->checkPointWithMethodName(), QStringLiteral("B.inner.two"));
    second.reset();
    EXPECT_EQ(detector->checkPointWithMethodName(), QString());
    EXPECT_TRUE(m_log.isEmpty());
    // A tracker keeps its object alive: the record stays until the last goes.
    auto last = detector->startWithMethodName(QStringLiteral("C.last"), QStringLiteral("x"));
    detector.reset();
    EXPECT_TRUE(recordStored());
    last.reset();
    EXPECT_FALSE(recordStored());
}

TEST_F(RunRecordTest, SleepStatesAndOperationsWithoutARecord)
{
    auto detector = TarnkitAppDiagnostics::make<RecordingDetector>();
    const struct {
        TarnkitAppDiagnostics::macSleepStatus status;
        QJsonValue stored;
    } states[] = {
        {TarnkitAppDiagnostics::preparingToSleep, 1},
        {TarnkitAppDiagnostics::asleep, 2},
        {TarnkitAppDiagnostics::awake, QJsonValue::Undefined},
    };
    // The order matters: awake comes last, when macAsleep is stored, so that its case shows the
    // key being removed. A key that is absent reads as Undefined, which differs from a stored 0.
    for (const auto& state : states) {
        detector->setSleepStatus(state.status);
        EXPECT_EQ(record().value(QStringLiteral("macAsleep")), state.stored) << state.status;
    }
    // With no record stored nothing makes one.
    defaults().removeObjectForKey(TarnkitAppDiagnostics::kRecordKey);
    // Sleep states, method starts, checkpoints and tracker ends only change a record that exists.
    // If one of them created it, the next launch would take it for a crashed run.
    detector->setSleepStatus(TarnkitAppDiagnostics::asleep);
    auto tracker = detector->startWithMethodName(QStringLiteral("Doc.build"), QStringLiteral("Start"));
    tracker->setCheckpoint(QStringLiteral("Later"));
    tracker.reset();
    EXPECT_FALSE(recordStored());
    EXPECT_EQ(detector->checkPointWithMethodName(), QString());
}

} // namespace
} // namespace kxtest
