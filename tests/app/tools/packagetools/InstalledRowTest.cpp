// The installed-copy row: its verdict on copies signed with each kind of the
// kit's leaves (and unsigned, ad hoc), and its contextual menu: a plain click
// shows none, dismissing changes nothing, reveal is recorded, "Move to Trash"
// moves at once, and a failed move shows the error box.
#include "tests/app/tools/packagetools/PackageToolsFixture.h"

#include "app/controls/views/TWStackView.h"
#include "app/tools/packagetools/packageToolsInstalledRow.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/SigningKeychain.h"

#include "platform/core/ManualClock.h"
#include "platform/core/ToolResolver.h"
#include "platform/ui/controls/Label.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

#include <cerrno>

namespace {

// Builds small app bundles in the sandbox, signs them, and hands them to the installed-copy row.
// The verdict test asks for each bundle's verdict directly, then shows two of the same bundles in
// one row to compare its layout. The menu test keeps a single row and bundle through a chain of
// clicks, setting each scripted menu answer before the right click that uses it. The move that
// succeeds has to come last, because it takes the bundle out of its place.
class InstalledRowTest : public kxtest::PackageToolsTest {
protected:
    // A small bundle around the kit's executable, signed with `identity`
    // (empty: unsigned).
    QString signedCopy(const QString& name, const QString& identity)
    {
        const QString app = m_sandbox.path("Apps/" + name + ".app");
        QDir().mkpath(app + "/Contents/MacOS");
        // The executable takes the bundle's own name, which is also what CFBundleExecutable says
        // below. QFile::copy never overwrites, so a name can be used only once per sandbox.
        QFile::copy(kxtest::fixture("macho/exe-x86_64-macos10.13"), app + "/Contents/MacOS/" + name);
        QFile info(app + "/Contents/Info.plist");
        EXPECT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>CFBundleExecutable</key><string>" + name.toUtf8() + "</string>"
                   "<key>CFBundleIdentifier</key><string>com.example." + name.toUtf8() + "</string>"
                   "<key>CFBundleShortVersionString</key><string>1.0</string></dict></plist>\n");
        // Closing flushes the plist to disk before codesign, a separate process, reads the bundle.
        info.close();
        if (!identity.isEmpty()) {
            // The identity "-" asks for an ad hoc signature, while -f replaces a signature that is
            // already there.
            const auto signedResult = kxtest::runProgram(kx::tools::resolve("codesign"), {"-f", "-s", identity, "--timestamp=none", app});
            EXPECT_EQ(signedResult.exitCode, 0) << signedResult;
        }
        return app;
    }
};

TEST_F(InstalledRowTest, TheVerdictFollowsTheLeafCertificateInTableOrder)
{
    kx::ManualClock clock;
    // The kit's certificates were made today: the clock reads today too.
    clock.advanceMilliseconds(QDateTime::currentMSecsSinceEpoch() - clock.wallMilliseconds());
    // An empty string means success. ASSERT stops the test here, since the signing below needs
    // these identities.
    ASSERT_EQ(kxtest::installSigningKeychain(kxtest::fixture("certs"),
                                             {"developer-id-application", "apple-development", "apple-distribution",
                                              "store-signing", "list-mac-app-distribution"}),
              QString());
    struct Case {
        const char* name;
        QString identity;
        QString verdict;
    };
    // The name doubles as the bundle's file name, so names must be unique; "Unsigned" and
    // "Distribution" are opened again after the loop. An ad hoc signature carries no certificate,
    // so it shares the verdict of an unsigned copy.
    const QList<Case> cases = {
        {"Unsigned", {}, "Unsigned"},
        {"AdHoc", "-", "Unsigned"},
        {"DeveloperID", "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)", "Website Deployment"},
        {"Development", "Apple Development: Sample Dev Ltd (A1B2C3D4E5)", "Debugging Only"},
        {"Store", "Apple Mac OS Application Signing", QString::fromUtf8("\uF8FF App Store")},
        {"Distribution", "Apple Distribution: Sample Dev Ltd (A1B2C3D4E5)", QString::fromUtf8("\uF8FF App Store Submission")},
        {"OlderDistribution", "3rd Party Mac Developer Application: Sample Dev Ltd (A1B2C3D4E5)",
         QString::fromUtf8("\uF8FF App Store Submission")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString app = signedCopy(QString::fromLatin1(c.name), c.identity);
        EXPECT_EQ(packageToolsInstalledRow::signingVerdict(kx::FileItem(app)), c.verdict);
    }
    // The longer verdict grows to the left; the right edge stays.
    packageToolsInstalledRow row;
    // The bundles made in the loop are still on disk. If left moves from 100 to 60 for the longer
    // verdict, the width must grow by exactly 40 for the right edge to hold.
    row.file(kx::FileItem(m_sandbox.path("Apps/Unsigned.app")));
    const double right = row.appSignature().left() + row.appSignature().width();
    const double shortLeft = row.appSignature().left();
    row.file(kx::FileItem(m_sandbox.path("Apps/Distribution.app")));
    EXPECT_EQ(row.appSignature().left() + row.appSignature().width(), right);
    EXPECT_LT(row.appSignature().left(), shortLeft);
}

TEST_F(InstalledRowTest, TheContextualMenuRevealsOrTrashesAtOnce)
{
    // Points the record into the sandbox before the window and row exist; the same file is read
    // back after the reveal.
    m_sandbox.setEnv("KX_WORKSPACE_RECORD", m_sandbox.path("workspace.jsonl").toUtf8());
    auto host = window(600, 200);
    auto* stack = host->addControl(std::make_unique<TWStackView>());
    stack->setFrame(0, 0, 600, 200);
    host->Show();
    auto* row = new packageToolsInstalledRow();
    const QString app = signedCopy("Copy", {});
    row->file(kx::FileItem(app));
    stack->append(row, false);
    QCoreApplication::processEvents();
    // The row's mouse-down while a press of that button is the current event.
    QWidget bystander;
    // The press goes to an unrelated widget, so the row sees only the direct call. The matching
    // release leaves no button held for the next click.
    const auto click = [&](Qt::MouseButton button) {
        QTest::mousePress(&bystander, button, {}, QPoint(1, 1));
        EXPECT_FALSE(row->Event_MouseDown(3, 3));
        QTest::mouseRelease(&bystander, button, {}, QPoint(1, 1));
        QCoreApplication::processEvents();
    };
    // Counts over the whole test, and skips questions of other kinds.
    const auto menus = [&] {
        int count = 0;
        for (const auto& question : interaction().questions())
            count += question.kind == kxtest::ScriptedInteraction::Question::Kind::Menu;
        return count;
    };

    click(Qt::LeftButton);
    EXPECT_EQ(menus(), 0);
    interaction().dismissMenu();
    click(Qt::RightButton);
    // ASSERT also guards last(), which must not be called on an empty list.
    ASSERT_EQ(menus(), 1);
    EXPECT_EQ(interaction().questions().last().menuTitles, QStringList({"Show In Finder", "Move to Trash"}));
    EXPECT_FALSE(row->highlighted());
    EXPECT_TRUE(QFileInfo::exists(app));

    interaction().pick("Show In Finder");
    click(Qt::RightButton);
    QFile record(m_sandbox.path("workspace.jsonl"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_TRUE(record.readAll().contains("Copy.app")) << "the reveal is recorded";

    // A failed move shows the box and leaves the copy.
    kx::FileItem::setFaultHook([](const QString&, const QString& path) { return path.contains("Copy.app") ? EACCES : 0; });
    interaction().pick("Move to Trash");
    click(Qt::RightButton);
    // The hook is static, so it would outlast this step and make the final move fail too. It is
    // cleared ahead of the ASSERT, which could leave the test early.
    kx::FileItem::setFaultHook(nullptr);
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    EXPECT_EQ(interaction().dialogs().last().message, "Unable to Move \"Copy.app\" to the Trash");
    EXPECT_TRUE(QFileInfo::exists(app));

    // The same answer and click as before, now without the hook, so the earlier failure came from
    // the hook alone.
    interaction().pick("Move to Trash");
    click(Qt::RightButton);
    EXPECT_FALSE(QFileInfo::exists(app));
    EXPECT_TRUE(QFileInfo::exists(m_sandbox.home() + "/.Trash/Copy.app"));
    EXPECT_EQ(row->file()->nativePath(), app); // the row keeps the former place
}

} // namespace
