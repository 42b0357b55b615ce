// The repair pass over the frameworks of a scanned Sample.app: which bundle
// rows are examined, in which order, what a repair leaves on disk, and the
// report of the first framework that cannot be repaired.
#include "helper/App.h"
#include "helper/HelperStartup.h"
#include "helper/HelperOutput.h"
#include "helper/run/MessageLog.h"
#include "helper/localizedLogging.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "shared/bridge/Foundation.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/kit/AppKit.h"

#include "tests/helper/InProcessRun.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test arranges `m_app` on disk, calls `scan()`, may then change rows or files, calls
// `check()`, and last reads `logged()` and `m_stdout`. The run itself lives in the `App`
// singleton, so both `SetUp` and `TearDown` reset it to keep one test's rows and log out of the
// next.
class FrameworkChecksTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        App::resetInstance();
        kxhelper::installHelperVariants();
        // The sink holds `this`, so `TearDown` has to clear it before the fixture is destroyed.
        kxhelper::setLineSink([this](const QString& line) { m_stdout << line; });
        makeApp(QStringLiteral("Builds"));
    }
    void TearDown() override
    {
        kxhelper::setLineSink({});
        kxhelper::setPrintMessageHandler({});
        App::resetInstance();
        SandboxTest::TearDown();
    }

    // Points `m_app` at the new application, and `frameworks()` and `scan()` follow it from then
    // on. An application made earlier stays in its own folder.
    void makeApp(const QString& folder)
    {
        m_app = sandbox().path(folder + QStringLiteral("/Sample.app"));
        kxtest::makeSampleApp(m_app);
    }
    QString frameworks() const { return m_app + QStringLiteral("/Contents/Frameworks"); }
    void copyFramework(const QString& name)
    {
        // `-a` copies the links inside the framework as links. Only the bundle's folder gets the
        // new name; the executable in the copy is still `Demo`.
        const auto copied = kxtest::runProgram(QStringLiteral("cp"), {QStringLiteral("-a"), frameworks() + QStringLiteral("/Demo.framework"),
                                                                      frameworks() + QLatin1Char('/') + name});
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // runs on.
        ASSERT_TRUE(copied.ok()) << copied;
    }
    // The scan of the application into a new processor of the run.
    void scan()
    {
        ASSERT_TRUE(kxtest::freshRunOn(m_app, kxtest::RunDocument::None));
        App& run = App::instance();
        run.hv = std::make_shared<halvaneProcessor>(run.helperRun());
        run.hv->scan(kx::FileItem(m_app), false);
        // `markBundle()`, `rowID()` and `check()` use this processor without a check of their own,
        // so a scan must have succeeded before they are called.
        ASSERT_TRUE(run.hv->data);
    }
    // Marks a row a bundle whatever the scan made of it.
    static void markBundle(const QString& name)
    {
        // The match is by name alone, wherever in the application the row lies.
        ASSERT_TRUE(App::instance().hv->data->execute(QStringLiteral("UPDATE files SET itemType = 3 WHERE name = ?"), {name}));
    }
    // Gives 0 both when the query fails and when no row has the name.
    static qint64 rowID(const QString& name)
    {
        auto rows = App::instance().hv->data->select(QStringLiteral("SELECT ID FROM files WHERE name = ?"), {name});
        return rows && !rows->atEnd() ? rows->columnAt(0).toInt64() : 0;
    }
    bool check()
    {
        // Cleared first, so that `logged()` and `m_stdout` hold what this pass wrote and nothing
        // from the scan.
        App::instance().log->data.clear();
        m_stdout.clear();
        return App::instance().checkFrameworks();
    }
    // The texts logged under `key`.
    static QStringList logged(const QString& key)
    {
        QStringList lines;
        // The message with an empty argument is the fixed part of its line; what follows it in an
        // entry is the argument.
        const QString prefix = kxhelper::messageLine(key, QString());
        for (const QString& entry : std::as_const(App::instance().log->data)) {
            // Takes all that follows the entry's first tab, later tabs included.
            const QString line = entry.section(QLatin1Char('\t'), 1);
            if (line.startsWith(prefix))
                lines << line.mid(prefix.size());
        }
        return lines;
    }

    QString m_app;
    QStringList m_stdout;
};

TEST_F(FrameworkChecksTest, OnlyBundlesWithTheFrameworkExtensionAreExamined)
{
    struct Case {
        QString label;
        std::function<void()> arrange;
        QStringList bundles;      // rows made bundles after the scan
        QStringList examined;     // the "CheckFramework" texts
    };
    // A copy with no executable in any version: examining it would fail.
    const auto broken = [this](const QString& name) {
        copyFramework(name);
        ASSERT_TRUE(QFile::remove(frameworks() + QLatin1Char('/') + name + QStringLiteral("/Versions/A/Demo")));
    };
    const Case cases[] = {
        {"no framework", [this] { ASSERT_TRUE(QDir(frameworks()).removeRecursively()); }, {}, {}},
        {"letter case ignored, other extensions left alone",
         [&] {
             // Both copies are broken and later marked as bundles, so a pass that examined either
             // would fail; `check()` returning true shows they were left alone.
             broken("Plural.frameworks");
             broken("Plain.bundle");
             // The rename comes last, because `copyFramework()` copies from `Demo.framework` under
             // its old name.
             ASSERT_TRUE(QDir().rename(frameworks() + "/Demo.framework", frameworks() + "/Demo.FRAMEWORK"));
         },
         {"Demo.FRAMEWORK", "Plural.frameworks", "Plain.bundle"},
         {"/Frameworks/Demo.FRAMEWORK"}},
    };
    int index = 0;
    for (const Case& item : cases) {
        // Each case gets a folder of its own ("Case 1", "Case 2"), so the Frameworks folder
        // removed in the first is there again in the second. This must precede `arrange()`, which
        // reads `m_app` when it is called.
        makeApp(QStringLiteral("Case %1").arg(++index));
        item.arrange();
        scan();
        // The rows exist only once the scan has run.
        for (const QString& name : item.bundles)
            markBundle(name);
        EXPECT_TRUE(check()) << item.label.toStdString();
        EXPECT_EQ(logged("CheckFramework"), item.examined) << item.label.toStdString();
        EXPECT_EQ(m_stdout, QStringList()) << item.label.toStdString();
    }
}

TEST_F(FrameworkChecksTest, ARepairedFrameworkPasses)
{
    const QString demo = frameworks() + QStringLiteral("/Demo.framework");
    ASSERT_TRUE(QFile::remove(demo + QStringLiteral("/Versions/Current")));
    QFile stray(demo + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // Scanned after the damage, so that `notes.txt` has a row the repair can mark.
    scan();

    EXPECT_TRUE(check());
    EXPECT_EQ(logged("CheckFramework"), QStringList{"/Frameworks/Demo.framework"});
    // `symLinkTarget` gives an absolute path even where the link holds a relative one.
    EXPECT_EQ(QFile::symLinkTarget(demo + QStringLiteral("/Versions/Current")), demo + QStringLiteral("/Versions/A"));
    EXPECT_FALSE(QFileInfo::exists(demo + QStringLiteral("/notes.txt")));
    EXPECT_EQ(m_stdout, QStringList());
    // The removed file's row is marked deleted; the rest of the framework keeps its marks.
    auto rows = App::instance().hv->data->select(QStringLiteral("SELECT name FROM files WHERE action = 9"));
    ASSERT_TRUE(rows);
    QStringList deleted;
    for (; !rows->atEnd(); rows->moveNext())
        deleted << rows->column(QStringLiteral("name")).toString();
    // The query covers the whole application, so a deletion mark on any other row would fail here
    // too.
    EXPECT_EQ(deleted, QStringList{"notes.txt"});
}

TEST_F(FrameworkChecksTest, TheFirstUnrepairableFrameworkEndsThePass)
{
    copyFramework(QStringLiteral("Other.framework"));
    // Scanned while both frameworks are whole, since the row IDs decide which one to break. The
    // pass must therefore notice damage done after the scan.
    scan();
    // Examined in the reverse of the scan's order: the later row comes first.
    const bool otherFirst = rowID(QStringLiteral("Other.framework")) > rowID(QStringLiteral("Demo.framework"));
    // With IDs 10 for Demo and 40 for Other, `otherFirst` is true: Other is broken beyond repair
    // and Demo only loses its link.
    const QString first = frameworks() + (otherFirst ? QStringLiteral("/Other.framework") : QStringLiteral("/Demo.framework"));
    const QString second = frameworks() + (otherFirst ? QStringLiteral("/Demo.framework") : QStringLiteral("/Other.framework"));
    ASSERT_TRUE(QFile::remove(first + QStringLiteral("/Versions/A/Demo")));
    // Repairable, but never reached.
    ASSERT_TRUE(QFile::remove(second + QStringLiteral("/Versions/Current")));

    EXPECT_FALSE(check());
    EXPECT_EQ(logged("CheckFramework"), QStringList{"/Frameworks/" + QFileInfo(first).fileName()});
    // Stops the test here if there are fewer lines, as `first()` and `at(1)` below need two.
    ASSERT_GE(m_stdout.size(), 2);
    EXPECT_EQ(m_stdout.first(), "!E:\tFailed to fix\t" + first);
    // The name is "Demo" whichever framework came first, as the copy keeps its executable's name.
    EXPECT_EQ(m_stdout.at(1), "FFE Unable to find a valid version of \"Demo\".\t");
    for (const QString& line : m_stdout.mid(1))
        EXPECT_TRUE(line.startsWith("FFE ") && line.count('\t') == 1) << line.toStdString();
    // The "FFE " lines stay out of the session log.
    for (const QString& entry : std::as_const(App::instance().log->data))
        EXPECT_FALSE(entry.contains("FFE ")) << entry.toStdString();
    // `exists` follows links and is false for a dangling one as well, so the next line also rules
    // out a link that leads nowhere.
    EXPECT_FALSE(QFileInfo::exists(second + QStringLiteral("/Versions/Current")));
    EXPECT_FALSE(QFileInfo(second + QStringLiteral("/Versions/Current")).isSymLink());
}

} // namespace
