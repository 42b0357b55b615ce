// The destination check on real folders, and with iCloud and volume answers
// scripted where this machine cannot produce them.

#include "app/core/services/sharedStrings.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "shared/signing/URLResourceValues.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"
#include "tests/support/ScriptedResourceValues.h"
#include "tests/support/ItemFlags.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

#include <cerrno>
#include <functional>

namespace kxtest {
namespace {

using ScriptedValues = ScriptedResourceValues;

const QString W = QString::fromUtf8("\xE2\x9A\xA0\xEF\xB8\x8F");   // U+26A0 U+FE0F
// Stands for the three volume findings, whose values are the machine's.
const QString kVolume = QStringLiteral("<volume>");

class DestinationServiceTest : public GuiTest {
public:
    void SetUp() override
    {
        GuiTest::SetUp();
        values = std::make_shared<ScriptedValues>();
        signingTools::URLResourceValues::setCurrent(values);
    }
    void TearDown() override
    {
        signingTools::URLResourceValues::setCurrent(nullptr);
        GuiTest::TearDown();
    }
    QString home() const { return m_sandbox.home(); }
    QString folder(const QString& relative)
    {
        const QString path = QDir(m_sandbox.scratch()).filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    static void expectFindings(const QString& findings, const QString& expected)
    {
        if (!expected.endsWith(kVolume)) {
            EXPECT_EQ(findings, expected);
            return;
        }
        const QString pattern = QRegularExpression::escape(expected.chopped(kVolume.size()))
                                + QStringLiteral("ACLs:[YN]; symLinks:[YN]; case sensitve:[YN]");
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(findings).hasMatch())
            << findings.toStdString();
    }

    std::shared_ptr<ScriptedValues> values;
};

TEST_F(DestinationServiceTest, RealFolders)
{
    struct Row {
        const char* title;
        std::function<QString(DestinationServiceTest&)> make;
        QString findings;
        int level;
    };
    const QString plain = "exists:Y; iCloud:N; read:Y; write:Y; locked:N; " + kVolume;
    const std::vector<Row> rows = {
        {"plain folder", [](DestinationServiceTest& t) { return t.folder("Plain"); }, plain, 0},
        {"a file",
         [](DestinationServiceTest& t) {
             const QString path = t.folder("Files") + "/Notes.txt";
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return path;
         },
         "exists:Y; " + W + "isAFile; iCloud:N; read:Y; write:Y; locked:N; " + kVolume, 2},
        {"missing",
         [](DestinationServiceTest& t) { return t.folder("Parent") + "/Missing"; },
         QString::fromUtf8("exists:N; iCloud:Error The file \u201CMissing\u201D couldn\u2019t be opened because there is no "
                           "such file.; read:") + W + "N; write:" + W + "N; locked:N; volume:" + W + " Unable to get the volume",
         2},
        {"locked",
         [](DestinationServiceTest& t) {
             const QString path = t.folder("Locked");
             EXPECT_TRUE(kxtest::setLocked(kx::FileItem(path), true));
             return path;
         },
         "exists:Y; iCloud:N; read:Y; write:" + W + "N; locked:" + W + "Y; " + kVolume, 2},
        {"in the user's Trash",
         [](DestinationServiceTest& t) {
             const QString path = t.home() + "/.Trash/Old Builds";
             EXPECT_TRUE(QDir().mkpath(path));
             return path;
         },
         "exists:Y; iCloud:N; read:Y; write:Y; locked:N; " + W + "isTrashed; " + kVolume, 2},
        {"\".TRASH\" inside a name of the path",
         [](DestinationServiceTest& t) { return t.folder("Volume/.TRASHES/501/Builds"); },
         "exists:Y; iCloud:N; read:Y; write:Y; locked:N; " + W + "isTrashed; " + kVolume, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        QString findings = "left over";
        const int level = sharedStrings::destinationCheck(kx::FileItem(row.make(*this)), findings);
        expectFindings(findings, row.findings);
        EXPECT_EQ(level, row.level);
    }
}

TEST_F(DestinationServiceTest, ScriptedCloudAndVolumeAnswers)
{
    struct Row {
        const char* title;
        std::function<void(ScriptedValues&)> script;
        QString findings;
        int level;
    };
    const QString local = "read:Y; write:Y; locked:N; ";
    const std::vector<Row> rows = {
        {"in iCloud, current", [](ScriptedValues& v) { v.inCloud("NSURLUbiquitousItemDownloadingStatusCurrent"); },
         "exists:Y; iCloud:Y; " + local + kVolume, 0},
        {"in iCloud, newer version online",
         [](ScriptedValues& v) { v.inCloud("NSURLUbiquitousItemDownloadingStatusDownloaded"); },
         "exists:Y; " + W + " iCloud:indicates that there's a newer version online.; " + local + kVolume, 2},
        {"in iCloud, online only",
         [](ScriptedValues& v) { v.inCloud("NSURLUbiquitousItemDownloadingStatusNotDownloaded"); },
         "exists:Y; " + W + " iCloud:indicates that the data is online only.; " + local + kVolume, 2},
        {"in iCloud, an unknown status adds nothing",
         [](ScriptedValues& v) { v.inCloud("SomethingElse"); }, "exists:Y; " + local + kVolume, 0},
        {"in iCloud, status unknown",
         [](ScriptedValues& v) { v.inCloud(); v.failing << "NSURLUbiquitousItemDownloadingStatusKey"; },
         "exists:Y; " + W + " iCloud:Status ERROR No answer for NSURLUbiquitousItemDownloadingStatusKey; " + local + kVolume, 1},
        {"iCloud state unknown", [](ScriptedValues& v) { v.failing << "NSURLIsUbiquitousItemKey"; },
         "exists:Y; iCloud:Error No answer for NSURLIsUbiquitousItemKey; " + local + kVolume, 0},
        {"an error without a description",
         [](ScriptedValues& v) { v.silent << "NSURLIsUbiquitousItemKey"; },
         "exists:Y; iCloud:Error ; " + local + kVolume, 0},
        {"no volume", [](ScriptedValues& v) { v.failing << "NSURLVolumeURLKey"; },
         "exists:Y; iCloud:N; " + local + "volume:" + W + " Unable to get the volume", 2},
        {"the volume's three facts unknown",
         [](ScriptedValues& v) {
             v.failing << "NSURLVolumeSupportsExtendedSecurityKey" << "NSURLVolumeSupportsSymbolicLinksKey"
                       << "NSURLVolumeSupportsCaseSensitiveNamesKey";
         },
         "exists:Y; iCloud:N; " + local + "volume:" + W + " unable to get ACL support of the volume; volume:" + W
             + " unable to get Symbolic Link support of the volume; volume:" + W
             + " unable to get case sensitivity support of the volume",
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        *values = ScriptedValues();
        row.script(*values);
        QString findings;
        const int level = sharedStrings::destinationCheck(kx::FileItem(folder("Cloud")), findings);
        expectFindings(findings, row.findings);
        EXPECT_EQ(level, row.level);
    }

    // A later level-1 finding never lowers a level 2.
    *values = ScriptedValues();
    values->failing << "NSURLVolumeSupportsExtendedSecurityKey";
    const QString locked = folder("Locked");
    ASSERT_TRUE(kxtest::setLocked(kx::FileItem(locked), true));
    QString findings;
    EXPECT_EQ(sharedStrings::destinationCheck(kx::FileItem(locked), findings), 2);
    EXPECT_TRUE(findings.contains("volume:" + W + " unable to get ACL support of the volume")) << findings.toStdString();
}

TEST_F(DestinationServiceTest, UnreadableFolder)
{
    if (kxtest::ranAgainAsNobody())
        return;
    const QString path = folder("Closed");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    QString findings;
    const int level = sharedStrings::destinationCheck(kx::FileItem(path), findings);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(findings.contains("read:" + W + "N; write:" + W + "N")) << findings.toStdString();
    EXPECT_EQ(level, 2);
}

// The same folder refused by the file layer as the system refuses a user
// without the rights, which also holds for root.
TEST_F(DestinationServiceTest, RefusedFolder)
{
    const QString path = folder("Closed");
    const struct {
        const char* title;
        QStringList refused;
        QString findings;
    } rows[] = {
        {"unreadable and unwritable", {"read", "write"}, "read:" + W + "N; write:" + W + "N; locked:N"},
        {"unreadable", {"read"}, "read:" + W + "N; write:Y; locked:N"},
        {"read-only", {"write"}, "read:Y; write:" + W + "N; locked:N"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const QStringList refused = row.refused;
        kx::FileItem::setFaultHook([refused](const QString& operation, const QString& item) {
            return refused.contains(operation) && item.endsWith(QLatin1String("/Closed")) ? EACCES : 0;
        });
        QString findings;
        const int level = sharedStrings::destinationCheck(kx::FileItem(path), findings);
        kx::FileItem::setFaultHook({});
        EXPECT_TRUE(findings.contains(row.findings)) << findings.toStdString();
        EXPECT_EQ(level, 2);
    }
}

} // namespace
} // namespace kxtest
