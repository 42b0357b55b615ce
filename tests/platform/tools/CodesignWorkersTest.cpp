// One codesign call signs its items on several threads; what it leaves must
// not depend on how many: the same signature bytes (time stamps and their
// numbers included), the same messages in the same order, the same failure.
// The tool runs in process, as the helper runs it, on a clock that stands
// still, so two calls on the same bundle can be set against each other byte
// for byte.
#include "tests/platform/tools/ToolTest.h"

#include "platform/core/InProcessTools.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Workers.h"
#include "platform/tools/codesign/CodesignTool.h"
#include "platform/tools/spctl/SpctlTool.h"

#include <QCryptographicHash>

#include <functional>

namespace {

using kxtest::fixture;

const QString kWorkersIdentity = QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");

struct CallResult {
    int status = 0;
    QString messages;
    QMap<QString, QString> tree;   // relative path: link target or the SHA-256 of the bytes
};

class CodesignWorkers : public kxtest::ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        installKitKeychain({"developer-id-application.pem", "developer-id-application.key", "developer-id-ca.pem", "root-ca.pem"});
        // Developer ID signatures carry a time stamp of the kit's authority.
        sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
        m_app = sandbox().path("work/Sample.app");
    }

    // A fresh copy of the sample application with eight more libraries
    // beside its framework, so one level holds a dozen items; `broken`
    // names a library that is cut short.
    void freshBundle(const QString& broken = {})
    {
        QDir(m_app).removeRecursively();
        QDir().mkpath(QFileInfo(m_app).path());
        const auto copied = kxtest::runProgram("cp", {"-a", fixture("bundle/Sample.app"), m_app});
        ASSERT_TRUE(copied.ok()) << copied;
        const QStringList kinds{"dylib-universal", "dylib-x86_64-macos10.13", "dylib-arm64-macos11.0", "exe-universal"};
        for (int i = 0; i < 8; ++i) {
            const QString library = libraryPath(i);
            ASSERT_TRUE(QFile::copy(fixture("macho/" + kinds[i % kinds.size()]), library));
            if (QFileInfo(library).fileName() == broken) {
                ASSERT_TRUE(QFile::resize(library, 600));
            }
        }
    }

    QString libraryPath(int i) const { return m_app + QStringLiteral("/Contents/Frameworks/lib%1.dylib").arg(i); }

    // Nested code first, as the helper lists it, the bundle last.
    QStringList items() const
    {
        QStringList paths;
        for (int i = 0; i < 8; ++i)
            paths << libraryPath(i);
        paths << m_app + "/Contents/Frameworks/Demo.framework" << m_app + "/Contents/PlugIns/Widget.appex"
              << m_app + "/Contents/Helpers/sample-tool" << m_app;
        return paths;
    }

    CallResult signWith(unsigned workers)
    {
        const kx::WorkerCountForTests count(workers);
        kx::tools::ToolOutput output;
        CallResult result;
        {
            const kx::tools::ToolOutputCapture capture(output);
            result.status = kx::tools::codesignTool(QStringList{"-vvvv", "-f", "-s", kWorkersIdentity, "-o", "runtime"} + items());
        }
        result.messages = QString::fromUtf8(output.merged);
        QDirIterator it(m_app, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            QString text = "/";
            if (info.isSymLink()) {
                text = "-> " + info.symLinkTarget();
            } else if (info.isFile()) {
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
                text = QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
            }
            result.tree.insert(QDir(m_app).relativeFilePath(path), text);
        }
        return result;
    }

    // A check of the signed bundle in process, with `workers` threads: its
    // status and what it printed.
    static std::pair<int, QString> checkWith(unsigned workers, int (*run)(const QStringList&), const QStringList& arguments)
    {
        const kx::WorkerCountForTests count(workers);
        kx::tools::ToolOutput output;
        int status = 0;
        {
            const kx::tools::ToolOutputCapture capture(output);
            status = run(arguments);
        }
        return {status, QString::fromUtf8(output.merged)};
    }

    // The items the messages call signed, in the order of the messages.
    static QStringList signedItems(const QString& messages)
    {
        QStringList paths;
        for (const QString& line : messages.split('\n', Qt::SkipEmptyParts))
            if (line.contains(": signed "))
                paths << line.section(": signed ", 0, 0);
        return paths;
    }

    static QString differences(const QMap<QString, QString>& one, const QMap<QString, QString>& other)
    {
        QStringList lines;
        for (auto it = one.cbegin(); it != one.cend(); ++it)
            if (other.value(it.key()) != it.value())
                lines << it.key();
        for (auto it = other.cbegin(); it != other.cend(); ++it)
            if (!one.contains(it.key()))
                lines << it.key();
        return lines.join('\n');
    }

    QString m_app;
    // Every signature of the test has the same signing time, one within the
    // kit's certificates' validity.
    kx::ManualClock m_clock{QDateTime::currentMSecsSinceEpoch()};
};

TEST_F(CodesignWorkers, OneWorkerAndSeveralSignAlikeByteForByte)
{
    freshBundle();
    const CallResult alone = signWith(1);
    ASSERT_EQ(alone.status, 0) << alone.messages.toStdString();
    freshBundle();
    const CallResult several = signWith(4);
    ASSERT_EQ(several.status, 0) << several.messages.toStdString();

    EXPECT_EQ(several.messages, alone.messages);
    EXPECT_EQ(several.tree, alone.tree) << differences(alone.tree, several.tree).toStdString();
    // The messages follow the items, the bundle's last.
    EXPECT_EQ(signedItems(alone.messages), items()) << alone.messages.toStdString();
    // Signed with time stamps: a change of their numbering would show above.
    const auto shown = tool("/usr/bin/codesign", {"-dvv", libraryPath(5)});
    EXPECT_TRUE(shown.errText().contains("\nTimestamp=")) << shown;
    const auto verified = tool("/usr/bin/codesign", {"--verify", "--deep", "--strict", m_app});
    EXPECT_TRUE(verified.ok()) << verified;
}

TEST_F(CodesignWorkers, AFailingItemIsReportedAloneAndAlikeWithOneWorkerOrSeveral)
{
    for (const QString broken : {"lib0.dylib", "lib3.dylib", "lib7.dylib"}) {
        SCOPED_TRACE(broken.toStdString());
        freshBundle(broken);
        const CallResult alone = signWith(1);
        const bool appSignedAlone = QFileInfo::exists(m_app + "/Contents/_CodeSignature");
        freshBundle(broken);
        const CallResult several = signWith(4);
        const bool appSignedSeveral = QFileInfo::exists(m_app + "/Contents/_CodeSignature");

        EXPECT_EQ(alone.status, 1);
        EXPECT_EQ(several.status, 1);
        EXPECT_EQ(several.messages, alone.messages);
        // The messages of the items before it, then the failure, then nothing.
        const QString failed = m_app + "/Contents/Frameworks/" + broken;
        EXPECT_EQ(signedItems(alone.messages), items().mid(0, items().indexOf(failed))) << alone.messages.toStdString();
        const QStringList lines = alone.messages.split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().startsWith(failed + ": ")) << lines.last().toStdString();
        EXPECT_FALSE(lines.last().contains(": signed ")) << lines.last().toStdString();
        EXPECT_FALSE(appSignedAlone);
        EXPECT_FALSE(appSignedSeveral);
    }
}

// The deep check of codesign --verify and of spctl --assess spreads the
// bundle's items over threads; damage to a resource, a link or nested code,
// in one subtree or several, is found and worded alike with one thread or
// several, and what the check says names it.
TEST_F(CodesignWorkers, DamageIsFoundAndWordedAlikeWithOneWorkerOrSeveral)
{
    freshBundle();
    const CallResult signedOnce = signWith(4);
    ASSERT_EQ(signedOnce.status, 0) << signedOnce.messages.toStdString();
    const QString contents = m_app + "/Contents/";
    struct Case {
        const char* name;
        QStringList touched;   // relative to Contents/, put back after the case
        std::function<void()> damage;
        QString named;         // a path the messages must name, or none
    };
    const QList<Case> cases{
        {"nothing", {}, [] {}, {}},
        {"a resource modified",
         {"Resources/Sample.icns"},
         [&] {
             QFile file(contents + "Resources/Sample.icns");
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("x");
         },
         contents + "Resources/Sample.icns"},
        {"a resource missing and one added in other subtrees",
         {"Resources/Read Me \"first\".txt", "Resources/fr.lproj/Extra.txt"},
         [&] {
             QFile::remove(contents + "Resources/Read Me \"first\".txt");
             QFile extra(contents + "Resources/fr.lproj/Extra.txt");
             ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
             extra.write("added\n");
         },
         contents + "Resources/fr.lproj/Extra.txt"},
        {"nested code damaged",
         {"Frameworks/lib5.dylib"},
         [&] {
             QFile file(libraryPath(5));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(3000);
             char byte = 0;
             file.getChar(&byte);
             file.seek(3000);
             file.putChar(char(byte ^ 0x01));
         },
         libraryPath(5)},
        {"two nested items damaged",
         {"Frameworks/lib2.dylib", "Frameworks/lib6.dylib"},
         [&] {
             for (const int i : {6, 2})
                 ASSERT_TRUE(QFile::resize(libraryPath(i), QFileInfo(libraryPath(i)).size() - 16));
         },
         libraryPath(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QByteArray> kept;
        for (const QString& relative : c.touched) {
            QFile file(contents + relative);
            kept.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        c.damage();
        for (const auto& [run, arguments] :
             {std::pair{&kx::tools::codesignTool, QStringList{"--verify", "--deep", "--strict", "-vvvv", m_app}},
              std::pair{&kx::tools::spctlTool, QStringList{"--assess", "--type", "execute", "-vv", m_app}}}) {
            const auto alone = checkWith(1, run, arguments);
            const auto several = checkWith(4, run, arguments);
            EXPECT_EQ(several.first, alone.first) << arguments.first().toStdString();
            EXPECT_EQ(several.second, alone.second) << arguments.first().toStdString();
            if (!c.named.isEmpty()) {
                EXPECT_NE(alone.first, 0) << alone.second.toStdString();
            }
            if (!c.named.isEmpty() && run == &kx::tools::codesignTool) {
                EXPECT_TRUE(alone.second.contains(c.named)) << alone.second.toStdString();
            }
        }
        if (c.named.isEmpty()) {
            EXPECT_EQ(checkWith(4, &kx::tools::codesignTool, {"--verify", "--deep", "--strict", m_app}).first, 0);
        }
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            QFile::remove(contents + it.key());
            if (!it.value().isEmpty()) {
                QFile file(contents + it.key());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(it.value());
            }
        }
    }
}

} // namespace
