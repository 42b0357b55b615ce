// The row "Tools" on a checking thread without a window: the probe's findings
// become the row's records (level 2 a stop, every other non-zero level a
// caution, level 0 a log line), an unaccepted licence adds its caution, and
// the title names Xcode's version only for a row without an error record;
// then the same row on the emulated Mac's stand-ins with the real probe.
#include "app/document/preflight/XcodeToolsProbe.h"
#include "app/document/preflight/checkingRow.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "tests/support/GuiFixture.h"

#include "shared/document/kestrixDocument.h"
#include "shared/signing/URLResourceValues.h"

#include "platform/core/Pair.h"
#include "platform/foundation/Number.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace kxtest {
namespace {

// Findings and a licence answer as the test gives them; completes at once.
class ScriptedTools : public Xcodecheck::ToolsProbe {
public:
    void check() override
    {
        m_messages = findings;
        XcodeVersion = version;
        Q_EMIT completed();
    }
    bool XcodeLicenseActive(QString& result) override
    {
        result = licence;
        return licence == QLatin1String("YES");
    }
    QList<kx::Pair> findings;
    QString version;
    QString licence = QStringLiteral("YES");
};

class ToolsRowTest : public GuiTest {
protected:
    void TearDown() override
    {
        Xcodecheck::setProbeMaker({});
        signingTools::URLResourceValues::setCurrent(nullptr);
        delete m_row;
        GuiTest::TearDown();
    }

    // The records of a run over the one row "Tools", without the run's own
    // ("start", "select", its log lines, "finished"); time left out.
    QStringList runToolsRow()
    {
        auto thread = std::make_shared<kx4CheckingThread>();
        kx4CheckingWindow link;
        link.document = kestrixDocument::create();
        thread->scriptEditor(link);
        m_row = new checkingRow();
        m_row->configure(QStringLiteral("Tools"), QStringLiteral("Tools"), nullptr, {});
        thread->UIElements.append(m_row);
        QStringList lines;
        bool done = false;
        QObject::connect(thread.get(), &kx::Thread::userInterfaceUpdate, [&](const kx::Dictionary& record) {
            QStringList parts;
            for (const kx::Variant& key : record.keys()) {
                const QString name = key.toString();
                if (name != QLatin1String("time") && name != QLatin1String("function"))
                    parts << name + u'=' + record.value(key).toString();
            }
            const QString function = QStringLiteral("function");
            if (record.hasKey(function)
                && record.value(function).toString().startsWith(QLatin1String("kx4CheckingThread.checkTools")))
                lines << parts.join(u' ');
        });
        QObject::connect(thread.get(), &kx::Thread::finished, [&] { done = true; });
        EXPECT_TRUE(thread->start());
        QElapsedTimer patience;
        patience.start();
        while (!done && patience.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(done);
        return lines;
    }

    checkingRow* m_row = nullptr;
};

TEST_F(ToolsRowTest, FindingsBecomeRecordsAndTheTitleNeedsAClearRow)
{
    const struct {
        const char* name;
        QList<kx::Pair> findings;
        QString licence;
        QStringList expected;
    } cases[] = {
        {"clean", {{qint64(0), QStringLiteral("/Applications/Xcode.app\t15.4 (15F31d)")}}, "YES",
         {"log=Getting Tools information", "log=0\t/Applications/Xcode.app\t15.4 (15F31d)",
          "updateTitle=Xcode version: 15.4 (15F31d)"}},
        {"levels",
         {{qint64(2), QStringLiteral("Codesigning Issue: 1 broken")}, {qint64(1), QStringLiteral("old")},
          {qint64(-1), QStringLiteral("space")}, {qint64(-2), QStringLiteral("no helper")},
          {qint64(72), QStringLiteral("no notarytool")}},
         "YES",
         {"log=Getting Tools information", "error=Codesigning Issue: 1 broken errorLevel=5", "error=old errorLevel=4",
          "error=space errorLevel=4", "error=no helper errorLevel=4", "error=no notarytool errorLevel=4"}},
        {"licence", {}, "69 You have not agreed to the Xcode license agreements.",
         {"log=Getting Tools information",
          "error=Xcode license check; 69 You have not agreed to the Xcode license agreements. errorLevel=4"}},
    };
    for (const auto& c : cases) {
        auto probe = std::make_shared<ScriptedTools>();
        probe->findings = c.findings;
        probe->version = QStringLiteral("15.4 (15F31d)");
        probe->licence = c.licence;
        Xcodecheck::setProbeMaker([probe] { return probe; });
        EXPECT_EQ(runToolsRow(), c.expected) << c.name;
        delete m_row;
        m_row = nullptr;
    }
}

// The real probe on the stand-ins: Xcode 14.3.1 with its licence agreed.
TEST_F(ToolsRowTest, RealProbeOnTheEmulatedMac)
{
    struct OnBootVolume : signingTools::URLResourceValues {
        bool getResourceValue(const kx::ns::Url&, const QString&, kx::ns::Ref<kx::ns::Object>& value,
                              kx::ns::Ref<kx::ns::Error>&) override
        {
            value = kx::ns::Number::withBool(true);
            return true;
        }
    };
    signingTools::URLResourceValues::setCurrent(std::make_shared<OnBootVolume>());
    const QString root = m_sandbox.root();
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(root + "/Applications/Xcode.app/Contents/Info.plist",
          "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.apple.dt.Xcode</string></dict></plist>");
    write(root + "/Applications/Xcode.app/Contents/version.plist",
          "<plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key><string>14.3.1</string>"
          "<key>ProductBuildVersion</key><string>14E300c</string></dict></plist>");
    QDir().mkpath(root + "/Applications/Xcode.app/Contents/Developer");
    write(root + "/Library/Preferences/com.apple.dt.Xcode.plist",
          "<plist><dict><key>IDEXcodeVersionForAgreedToGMLicense</key><string>14.3.1</string></dict></plist>");
    Xcodecheck::setProbeMaker([] { return std::make_shared<Xcodecheck::ToolsProbe>(); });

    const QStringList lines = runToolsRow();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), "log=Getting Tools information");
    EXPECT_EQ(lines[1], "log=0\t/Applications/Xcode.app\t14.3.1 (14E300c)");
    // xcrun knows no uploader and Xcode holds no copy: a caution, so the
    // title stays as it was.
    EXPECT_TRUE(lines.filter("error=").size() >= 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("updateTitle=").isEmpty());
    EXPECT_TRUE(lines.contains("error=kxhelper - Kestrix's Helper is not found errorLevel=4"));
}

} // namespace
} // namespace kxtest
