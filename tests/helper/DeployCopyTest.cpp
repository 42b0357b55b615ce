// The deploy copy: where the copy goes, what stays in place, and the records
// of an unusable destination.
#include "helper/App.h"
#include "helper/localizedLogging.h"
#include "helper/run/BundleWrites.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/AppKit.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/document/kxMessageObject.h"
#include "platform/foundation/Number.h"
#include "platform/system/StandardFolders.h"
#include "platform/foundation/String.h"
#include "tests/helper/InProcessRun.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Runs App::copyApplication on a sample bundle in a sandbox and checks where the run goes on
// working afterwards. SetUp opens a fresh run on the bundle and destination() writes the
// document's choice of folder. copyApplication then either leaves appToProcess on the source with
// an empty finalDestination, or points appToProcess at a copy in a temporary folder and
// finalDestination at the place the result is meant for. Errors are read from the records caught
// by the line writer, plain notes from the App's log.
class DeployCopyTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        kxMessageObject::setLineWriter([this](const QString& line) { records << line; });
        kxErrorObject::reportedErrors = false;
        // The blanks, the dollar sign and the quotes are there on purpose: a path split or
        // expanded like shell text on its way to the copy would no longer name this bundle.
        source = sandbox().path("In $Folder 'x'/Sample.app");
        kxtest::makeSampleApp(source);
        ASSERT_TRUE(kxtest::freshRunOn(source));
        App& app = App::instance();
        app.sessionCopyArguments = "--norsrc --noacl --noqtn --noextattr";
    }
    void TearDown() override
    {
        // The writer set in SetUp captures this fixture, so it has to go before the fixture does;
        // a record written later would reach a destroyed list.
        kxMessageObject::setLineWriter({});
        kxErrorObject::reportedErrors = false;
        App::resetInstance();
        SandboxTest::TearDown();
    }
    // Sets all three keys on each call, so a second call in one test keeps nothing of the first:
    // leaving out subFolder writes an empty name over an earlier one. It must come before
    // copyApplication, which reads the document's destination.
    void destination(qint64 options, const QString& path, const QString& subFolder = {})
    {
        auto& dictionary = App::instance().document->destination;
        dictionary->value("options", kx::ns::Number::withInteger(options).get());
        dictionary->value("path", kx::ns::String::make(path).get());
        dictionary->value("subFolderName", kx::ns::String::make(subFolder).get());
    }
    // The JSON of a record starts after the five characters of "!KXEO" and the tab, hence mid(6).
    // A record whose JSON does not parse still adds an empty string, so a test that expects no
    // errors fails on it as well.
    QStringList errorMessages() const
    {
        QStringList found;
        for (const QString& line : records)
            if (line.startsWith("!KXEO\t"))
                found << QJsonDocument::fromJson(line.mid(6).toUtf8()).object().value("message").toString();
        return found;
    }
    bool logged(const QString& text) const
    {
        for (const QString& line : App::instance().log->data)
            if (line.contains(text))
                return true;
        return false;
    }

    QString source;
    QStringList records;
};

TEST_F(DeployCopyTest, OwnFolderMeansNoCopy)
{
    App& app = App::instance();
    destination(0, {});
    ASSERT_TRUE(app.copyApplication());
    // An empty finalDestination is how a run that works in place is told from one that has a
    // result to move.
    EXPECT_TRUE(app.finalDestination.nativePath().isEmpty());
    EXPECT_EQ(app.appToProcess->file().nativePath(), source);

    // The application's own folder named as the destination.
    destination(1, QFileInfo(source).path());
    ASSERT_TRUE(app.copyApplication());
    EXPECT_TRUE(app.finalDestination.nativePath().isEmpty());
}

// Only the copy in the staging folder, which the move into place syncs as a
// whole before it publishes it, is written without a flush per file; an
// application worked on where it is keeps each write flushed.
TEST_F(DeployCopyTest, OnlyTheStagedCopyIsWrittenWithoutAFlushPerFile)
{
    const struct {
        const char* name;
        qint64 options;
        bool copied;
    } cases[] = {{"own folder", 0, false}, {"destination", 1 | 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = App::instance();
        QString error;
        app.appToProcess = TWSourceApplication::createWithPath(source, error);
        ASSERT_TRUE(app.appToProcess) << error.toStdString();
        // The first case gets a folder and a sub-folder name too, so it is the options value 0
        // alone that keeps its run in place.
        destination(c.options, sandbox().path(QStringLiteral("Out %1").arg(c.name)), "Builds");
        QDir().mkpath(sandbox().path(QStringLiteral("Out %1").arg(c.name)));
        ASSERT_TRUE(app.copyApplication()) << records.join("\n").toStdString();
        // The copy may point appToProcess elsewhere, so the application is held only once that is
        // settled.
        ASSERT_TRUE(app.holdApplication()) << records.join("\n").toStdString();
        const QString held = app.appToProcess->file().nativePath();
        EXPECT_EQ(held != source, c.copied);
        EXPECT_EQ(app.heldApplication->syncsEachWrite(), !c.copied);
        // The write itself is whole either way.
        const QString plist = held + "/Contents/Info.plist";
        ASSERT_TRUE(app.heldApplication->replaceFile(kx::FileItem(plist), "<plist/>"));
        QFile written(plist);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("<plist/>"));
        // In the first case the write above went into the source itself, so the sample is made
        // anew before the next case opens it.
        kxtest::makeSampleApp(source);
    }
}

TEST_F(DeployCopyTest, CopiesIntoATemporaryFolderAndLeavesTheSource)
{
    App& app = App::instance();
    const QString out = sandbox().path("Out (1)");
    QDir().mkpath(out + "/Sample Builds/old");
    destination(1 | 2, out, "Sample Builds");
    ASSERT_TRUE(app.copyApplication()) << records.join("\n").toStdString();

    EXPECT_EQ(app.finalDestination.nativePath(), out + "/Sample Builds/Sample.app");
    // The earlier result stays until the new copy is signed and verified.
    EXPECT_TRUE(QFileInfo(out + "/Sample Builds/old").isDir());
    EXPECT_EQ(app.releaseFolder.nativePath(), out + "/Sample Builds");
    // The run now works on the copy, which is not yet at finalDestination; both the source and the
    // release folder can therefore still be checked as untouched.
    const QString copy = app.appToProcess->file().nativePath();
    EXPECT_NE(copy, source);
    EXPECT_TRUE(copy.endsWith("/Sample.app"));
    EXPECT_TRUE(QFileInfo::exists(copy + "/Contents/Info.plist"));
    EXPECT_TRUE(QFileInfo::exists(source + "/Contents/Info.plist"));
    EXPECT_TRUE(logged("App to temporary location: "));
    EXPECT_TRUE(errorMessages().isEmpty());
}

TEST_F(DeployCopyTest, AFileInTheSubFoldersPlaceThatCannotGoEndsTheRunBeforeCopying)
{
    App& app = App::instance();
    const QString out = sandbox().path("Out");
    const QString old = out + "/Builds";
    QDir().mkpath(out);
    QFile inTheWay(old);
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    // A file where the Trash should be: nothing can be moved there.
    QFile blocker(kx::system::folders::userTrash());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    destination(1 | 2, out, "Builds");
    const bool copied = app.copyApplication();
    EXPECT_FALSE(copied);
    EXPECT_EQ(errorMessages(), QStringList{"Failed to move the old destination sub-folder to the Trash \"" + old + "\""});
    EXPECT_TRUE(QFileInfo(old).isFile());
    // A failed run leaves both fields as they were before the call, so nothing later can take the
    // source for a finished copy.
    EXPECT_TRUE(app.finalDestination.nativePath().isEmpty());
    EXPECT_EQ(app.appToProcess->file().nativePath(), source);
}

TEST_F(DeployCopyTest, SubFolderNameStaysOneComponent)
{
    App& app = App::instance();
    const QString out = sandbox().path("Out");
    QDir().mkpath(out);
    destination(1 | 2, out, "../escape");
    ASSERT_TRUE(app.copyApplication());
    // The sub-folder is exactly one level below out whatever the name holds: the parent of
    // Sample.app is the sub-folder, and its parent is out. Used as it stands, "../escape" would
    // lead beside out instead.
    EXPECT_EQ(app.finalDestination.parent().parent().nativePath(), out);
    EXPECT_FALSE(QFileInfo::exists(sandbox().path("escape")));
}

TEST_F(DeployCopyTest, UnusableDestinationsEndTheRun)
{
    App& app = App::instance();
    const QString file = sandbox().path("a file");
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    destination(1, file);
    EXPECT_FALSE(app.copyApplication());
    destination(1, sandbox().path("nowhere"));
    EXPECT_FALSE(app.copyApplication());
    // The records gather over both calls in their order, the file first and the missing folder
    // second, with one record for each refusal.
    EXPECT_EQ(errorMessages(), (QStringList{"Destination path is a file and not a folder \"" + file + "\".",
                                            "Destination path doesn't exist \"" + sandbox().path("nowhere") + "\"."}));
    EXPECT_EQ(app.appToProcess->file().nativePath(), source);

    // A blank path is only logged, and the run stays in place.
    records.clear();
    // The two blanks are gone from the logged text, which shows an empty pair of quotes. Unlike
    // the two paths above, this one makes copyApplication return true.
    destination(1, "  ");
    EXPECT_TRUE(app.copyApplication());
    EXPECT_TRUE(logged("destination path is invalid \"\""));
    EXPECT_TRUE(app.finalDestination.nativePath().isEmpty());
}

} // namespace
