// The helper's variants of the kit: error records in the session log, tilde
// expansion, deleting items, and dictionary saves that print their failure.

#include "helper/HelperKit.h"
#include "helper/HelperStartup.h"

#include "helper/App.h"
#include "helper/localizedLogging.h"
#include "helper/run/MessageLog.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/document/kxErrorObject.h"

#include "platform/foundation/String.h"

#include "tests/helper/HelperTestSupport.h"
#include "tests/support/ItemFlags.h"

namespace kxtest {
namespace {

// These tests run the helper's own versions of kit functions against captured output and sandboxed
// files, checking both the result and what gets reported. Several of those versions are installed
// through hooks shared by the whole process. Tests that install them therefore hand back empty
// hooks at the end, or later output could reach a list that no longer exists.
TEST_F(SessionLogTest, ErrorRecordsGoToTheLogAndInDebugRunsToStandardOutput)
{
    App::resetInstance();
    App& app = App::instance();
    kxhelper::installHelperVariants();
    // Lowered first, so that finding it raised below proves that printError did it.
    kxErrorObject::reportedErrors = false;
    kxErrorObject::printError(-1, QStringLiteral("troubleshooting/issuesCodeSigning.html"), QStringLiteral("a\nb"),
                              QStringLiteral("   "), QString());
    EXPECT_TRUE(kxErrorObject::reportedErrors);
    EXPECT_TRUE(m_out.isEmpty());
    // The record stays on one line because the line break in the message is escaped. The blank
    // text and the empty one add no keys.
    EXPECT_TRUE(app.log->data.last().endsWith(
        QStringLiteral("\t!KXEO\t{\"code\":-1,\"message\":\"a\\nb\",\"type\":\"troubleshooting/issuesCodeSigning.html\"}")))
        << app.log->data.last().toStdString();

    // With the DEBUG action and passthrough both on, one record reaches the output twice, as two
    // equal lines.
    app.action = QStringLiteral("DEBUG");
    app.log->passthrough = true;
    kxErrorObject::printError(3, QStringLiteral("t"), QStringLiteral("m"), QString(), QStringLiteral("/f"));
    ASSERT_EQ(m_out.size(), 2);
    EXPECT_EQ(m_out.at(0), m_out.at(1));
    EXPECT_TRUE(m_out.at(0).startsWith(QStringLiteral("!KXEO\t{")));
    kxErrorObject::reportedErrors = false;
    kxMessageObject::setLineWriter({});
    kxhelper::setPrintMessageHandler({});
}

TEST_F(HelperDocumentTest, ExpandTilde)
{
    const QString home = sandbox().home();
    EXPECT_EQ(Tarnkit::expandTildeInPath(QStringLiteral("~")), home);
    EXPECT_EQ(Tarnkit::expandTildeInPath(QStringLiteral("~/Logs/a.log")), home + QStringLiteral("/Logs/a.log"));
    // A name after the tilde selects that user's home; an unknown name leaves the path as it was,
    // and so does a tilde further inside.
    EXPECT_EQ(Tarnkit::expandTildeInPath(QStringLiteral("~root/x")), QStringLiteral("/root/x"));
    EXPECT_EQ(Tarnkit::expandTildeInPath(QStringLiteral("~no-such-user-kx/x")), QStringLiteral("~no-such-user-kx/x"));
    EXPECT_EQ(Tarnkit::expandTildeInPath(QStringLiteral("/a/~/b")), QStringLiteral("/a/~/b"));
}

TEST_F(HelperDocumentTest, DeleteFolderitem)
{
    const QString path = sandbox().path("victim/file");
    writeFile(path, "x");
    kx::FileItem item(sandbox().path("victim"));
    // The lock is on the folder, not on the file in it. Without the flag the deletion is refused
    // and the folder stays.
    ASSERT_TRUE(kxtest::setLocked(item, true));
    QString error;
    EXPECT_FALSE(Tarnkit::deleteFolderitem(item, error, 0));
    EXPECT_EQ(error, QStringLiteral("Locked"));
    EXPECT_TRUE(item.exists());

    error.clear();
    EXPECT_TRUE(Tarnkit::deleteFolderitem(item, error, Tarnkit::kDeleteEvenWhenLocked)) << error.toStdString();
    EXPECT_FALSE(item.exists());

    writeFile(sandbox().path("trashme"), "x");
    EXPECT_TRUE(Tarnkit::deleteFolderitem(kx::FileItem(sandbox().path("trashme")), error, Tarnkit::kDeleteToTrash))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(sandbox().path("trashme")));
    // The trash is looked for under the sandbox's home.
    EXPECT_TRUE(QFileInfo::exists(sandbox().home() + QStringLiteral("/.Trash/trashme")));
}

TEST_F(HelperDocumentTest, DictionarySavePrintsItsFailure)
{
    QStringList out;
    // The sink holds a reference to out, so it must be taken away before this test returns.
    kxhelper::setLineSink([&out](const QString& line) { out.append(line); });
    kxhelper::installDictionaryWriter();
    auto dictionary = Foundation::NSMutableDictionary::createWithCapacity(1);
    dictionary->value(QStringLiteral("k"), kx::ns::String::make(QStringLiteral("v")).get());
    QString error;
    EXPECT_TRUE(dictionary->writeToFile(kx::FileItem(sandbox().path("ok.plist")), 100, error)) << error.toStdString();
    EXPECT_TRUE(out.isEmpty());
    // Saving does not create missing parent folders, which makes this a dependable way to fail and
    // yields exactly one printed line.
    EXPECT_FALSE(dictionary->writeToFile(kx::FileItem(sandbox().path("no/such/folder/x.plist")), 100, error));
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out.first().startsWith(QStringLiteral("NSDictionary.writeToFile "))) << out.first().toStdString();
    Foundation::NSDictionary::setWriter({});
    kxhelper::setLineSink({});
}

} // namespace
} // namespace kxtest
