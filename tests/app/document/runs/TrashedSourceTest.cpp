// A source application moved to the Trash after the document took it: Check
// and Wrap take the application standing at the document's place and say
// so, or stop before anything starts; a release folder in the Trash is
// refused as the helper refuses it.
#include "tests/app/document/runs/RunsFixture.h"

#include "tests/app/progress/jobs/JobDoubles.h"

#include "shared/kit/PathTexts.h"

#include "platform/system/StandardFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

namespace kxtest {
namespace {

class TrashedSourceTest : public RunsTest {
protected:
    // Moves the sample into the Trash as the Finder does (a rename, so the
    // source's reference follows it); `anotherAtItsPlace` copies a new build
    // to where it stood.
    QString trashSample(bool anotherAtItsPlace)
    {
        const QString trash = kx::system::folders::userTrash();
        EXPECT_TRUE(QDir().mkpath(trash));
        const QString trashed = trash + "/Sample.app";
        EXPECT_TRUE(QDir().rename(m_app, trashed));
        if (anotherAtItsPlace)
            makeSampleApp(m_app);
        return trashed;
    }
    QString replacedLine() const
    {
        return "Sample.app was moved to the Trash; the one now at " + Tarnkit::shortpath(m_app) + " is used";
    }
};

TEST_F(TrashedSourceTest, WrapTakesTheApplicationAtTheDocumentsPlaceAndSaysSo)
{
    auto doc = makeDocument();
    const QString trashed = trashSample(true);
    ASSERT_EQ(doc->sourceApp->file().nativePath(), trashed) << "the source follows the move";

    host->runs->performWrap(true);

    EXPECT_TRUE(interaction().dialogs().isEmpty());
    EXPECT_EQ(rows(), (QStringList{"header " + kestrixDocument::channelDisplayName(1), "caution " + replacedLine() + ".",
                                   "job Sample.app"}));
    ASSERT_EQ(host->sourcesTaken.size(), 1);
    ASSERT_EQ(host->queued.size(), 1);
    EXPECT_EQ(host->queued.first().document->sourceApp->file().nativePath(), m_app);
    EXPECT_EQ(logTexts(*host->log).filter(replacedLine()).size(), 1);
}

TEST_F(TrashedSourceTest, CheckTakesTheApplicationAtTheDocumentsPlaceAndSaysSo)
{
    auto doc = makeDocument();
    trashSample(true);

    host->runs->performChecking();

    const QStringList lines = rows();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(0, 2),
              (QStringList{"header " + kestrixDocument::channelDisplayName(1), "caution " + replacedLine() + "."}));
    EXPECT_TRUE(lines.at(2).startsWith("check ")) << lines.join('\n').toStdString();
    ASSERT_TRUE(host->checking);
    EXPECT_EQ(doc->sourceApp->file().nativePath(), m_app);
    // The thread is served on the main thread until it ends.
    QElapsedTimer patience;
    patience.start();
    while (host->checking->isRunning() && patience.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(host->checking->isRunning());
    for (int i = 0; i < 5; ++i) {
        clock.advanceMilliseconds(2);
        QCoreApplication::processEvents();
    }
}

// With nothing at the document's place, neither run starts: Wrap says why in
// its error box, Check in a stop row, and nothing is queued or checked.
TEST_F(TrashedSourceTest, WithNothingAtItsPlaceCheckAndWrapStop)
{
    auto doc = makeDocument();
    const QString trashed = trashSample(false);
    const QString why = "Sample.app was moved to the Trash, and no application stands at " + Tarnkit::shortpath(m_app) + ".";

    host->runs->performWrap(false);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "Unable to wrap the application");
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(why))
        << interaction().dialogs().first().explanation.toStdString();
    EXPECT_TRUE(host->queued.isEmpty());
    EXPECT_TRUE(rows().isEmpty());

    host->runs->performChecking();
    EXPECT_EQ(rows(), (QStringList{"header " + kestrixDocument::channelDisplayName(1),
                                   "stop " + why + " | Put the application back, or drop the one to wrap on the window."}));
    EXPECT_FALSE(host->checking);
    EXPECT_FALSE(host->wheelControl->visible());
    EXPECT_TRUE(host->sourcesTaken.isEmpty());
    EXPECT_EQ(doc->sourceApp->file().nativePath(), trashed);
}

// A destination in the Trash is refused before any job, in the helper's
// words.
TEST_F(TrashedSourceTest, AReleaseFolderInTheTrashIsRefusedBeforeAnyJob)
{
    auto doc = makeDocument();
    const QString trash = kx::system::folders::userTrash();
    ASSERT_TRUE(QDir().mkpath(trash + "/Out"));
    setDestination(*doc, 1, trash + "/Out");

    host->runs->performWrap(false);

    ASSERT_EQ(interaction().dialogs().size(), 1);
    const kx::MessageDialog& dialog = interaction().dialogs().first();
    EXPECT_EQ(dialog.message, "Unable to wrap the application");
    EXPECT_TRUE(dialog.explanation.startsWith("The release folder \"" + trash + "/Out\" lies in the Trash."))
        << dialog.explanation.toStdString();
    EXPECT_EQ(ScriptedInteraction::visibleCaptions(dialog), QStringList{"OK"});
    EXPECT_TRUE(host->queued.isEmpty());
}

} // namespace
} // namespace kxtest
