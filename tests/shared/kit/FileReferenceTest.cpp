// File references: following an item through moves and renames made by real
// tools, through our own atomic save and another program's save, losing it to
// a deletion or a move to another volume, and the fixed-path and missing-path
// forms.
#include "shared/bridge/Foundation.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/folderitemReference.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Url.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ItemFlags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class FileReference : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        // The Foundation class table that value conversion reads.
        Foundation::init();
    }

    // The canonical path: references answer where the kernel says the item is.
    QString write(const QString& relative, const QByteArray& content = "x")
    {
        const QString path = sandbox().path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        return QFileInfo(path).canonicalFilePath();
    }
    QString folder(const QString& relative)
    {
        QDir().mkpath(sandbox().path(relative));
        return QFileInfo(sandbox().path(relative)).canonicalFilePath();
    }
    static void run(const QString& program, const QStringList& arguments)
    {
        const auto result = kxtest::runProgram(program, arguments);
        ASSERT_TRUE(result.ok()) << program.toStdString() << ": " << result.errText().toStdString();
    }
    static QString pathOf(const QString& folder, const QString& name) { return folder + '/' + name; }
};

TEST_F(FileReference, FollowsMovesAndRenamesByMv)
{
    const QString original = write("first/App.app/Contents/Info.plist");
    const QString bundle = QFileInfo(QFileInfo(original).path()).path();
    const QString second = folder("second");
    folderitemReference file{kx::FileItem(original), false};
    folderitemReference app{kx::FileItem(bundle), false};

    struct Step {
        QString from, to;
    };
    const QList<Step> steps = {
        {bundle, pathOf(second, "App.app")},                     // a move to another folder
        {pathOf(second, "App.app"), pathOf(second, "Renamed.app")},   // a rename
    };
    for (const Step& step : steps) {
        run("/bin/mv", {step.from, step.to});
        EXPECT_EQ(app.nativePath(), step.to);
        EXPECT_EQ(app.name(), QFileInfo(step.to).fileName());
        EXPECT_EQ(file.nativePath(), step.to + "/Contents/Info.plist");
        EXPECT_EQ(kx::FileItem(file).nativePath(), step.to + "/Contents/Info.plist");
        QString error = "stale";
        EXPECT_TRUE(file.isValid(error));
        EXPECT_EQ(error, QString());
    }
    EXPECT_EQ(app.originalPath, bundle);
}

TEST_F(FileReference, FollowsAnAtomicSaveAndThenARename)
{
    const QString path = write("notes.rtf", "old");
    folderitemReference reference{kx::FileItem(path), false};

    QString error;
    const auto place = Tarnkit::SavePlace::of(kx::FileItem(path));
    ASSERT_TRUE(place) << place.error().toStdString();
    const auto staging = Tarnkit::atomicSaveLocation(*place, error);
    ASSERT_TRUE(staging) << error.toStdString();
    {
        QFile file(staging->path() + "/notes.rtf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
    }
    ASSERT_TRUE(Tarnkit::atomicSaveReplace(*place, *staging, error, true)) << error.toStdString();
    // Not asked in between: the save itself must have moved the reference on.
    const QString renamed = QFileInfo(path).path() + "/renamed.rtf";
    run("/bin/mv", {path, renamed});
    EXPECT_EQ(reference.nativePath(), renamed);
    EXPECT_EQ(reference.folderitemValue().length(), 3);
}

TEST_F(FileReference, FollowsASaveByAnotherProgram)
{
    const QString path = write("settings.plist", "old");
    folderitemReference reference{kx::FileItem(path), false};
    const QString python = QStandardPaths::findExecutable("python3");
    run(python.isEmpty() ? QStringLiteral("/usr/bin/python3") : python, {"-c",
                             "import os, sys\n"
                             "with open(sys.argv[1] + '.tmp', 'w') as f: f.write('new')\n"
                             "os.replace(sys.argv[1] + '.tmp', sys.argv[1])\n",
                             path});
    EXPECT_EQ(reference.nativePath(), path);
    const QString renamed = QFileInfo(path).path() + "/other.plist";
    run("/bin/mv", {path, renamed});
    EXPECT_EQ(reference.nativePath(), renamed);
}

TEST_F(FileReference, LosesADeletedItemUntilSomethingStandsAtItsPathAgain)
{
    const QString path = write("gone.txt");
    folderitemReference reference{kx::FileItem(path), false};
    ASSERT_TRUE(QFile::remove(path));

    EXPECT_EQ(reference.nativePath(), QString());
    EXPECT_TRUE(reference.folderitemValue().isNull());
    QString error;
    EXPECT_FALSE(reference.isValid(error));
    EXPECT_EQ(error, QString::fromUtf8("The file \u201Cgone.txt\u201D couldn\u2019t be opened because there is no such file."));

    // The path it was made with counts again once it can be reached.
    write("gone.txt");
    EXPECT_EQ(reference.nativePath(), path);
}

TEST_F(FileReference, LosesAnItemMovedToAnotherVolume)
{
    // A move onto a volume of the test's own is a copy and a deletion.
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    struct stat volume {}, scratch {};
    const QString path = write("moving.txt");
    ASSERT_EQ(::stat(QFile::encodeName(kxtest::ownVolume()).constData(), &volume), 0);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &scratch), 0);
    ASSERT_NE(volume.st_dev, scratch.st_dev);

    folderitemReference reference{kx::FileItem(path), false};
    run("/bin/mv", {path, kxtest::ownVolume() + "/moving.txt"});
    EXPECT_EQ(reference.nativePath(), QString());
    EXPECT_TRUE(reference.folderitemValue().isNull());
}

TEST_F(FileReference, AFixedPathOrAMissingItemStandsForItsPath)
{
    const QString path = write("profile.provisionprofile");
    folderitemReference fixed{kx::FileItem(path), true};
    const QString later = sandbox().path("later.txt");
    folderitemReference missing{kx::FileItem(later), false};
    EXPECT_EQ(missing.nativePath(), later);
    EXPECT_EQ(missing.name(), "later.txt");
    QString error;
    EXPECT_FALSE(missing.isValid(error));
    EXPECT_EQ(error, QString::fromUtf8("The file \u201Clater.txt\u201D couldn\u2019t be opened because there is no such file."));

    run("/bin/mv", {path, sandbox().path("moved.provisionprofile")});
    EXPECT_EQ(fixed.nativePath(), path);
    EXPECT_FALSE(fixed.isValid(error));

    // Made before its file: valid once the file is there.
    write("later.txt");
    EXPECT_TRUE(missing.isValid(error));
    EXPECT_EQ(missing.nativePath(), later);
    // It never follows: a move leaves it with the path.
    run("/bin/mv", {later, sandbox().path("elsewhere.txt")});
    EXPECT_EQ(missing.nativePath(), later);
}

TEST_F(FileReference, NamesAndParent)
{
    const QString path = write("Reports/summary.txt");
    ASSERT_TRUE(kxtest::setExtensionHidden(kx::FileItem(path), true));
    auto reference = std::make_shared<folderitemReference>(kx::FileItem(path), false);
    EXPECT_EQ(reference->name(), "summary.txt");
    EXPECT_EQ(reference->displayName(), "summary");

    const auto parent = reference->parent();
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->nativePath(), QFileInfo(path).path());
    EXPECT_EQ(parent->name(), "Reports");
    EXPECT_EQ(parent->originalPath, QString());
    EXPECT_FALSE(parent->useFixedPath);

    // The parent stands for the folder's path: it does not follow the folder,
    // while the reference does.
    const QString moved = QFileInfo(QFileInfo(path).path()).path() + "/Archive";
    ASSERT_TRUE(QFile::rename(QFileInfo(path).path(), moved));
    EXPECT_EQ(parent->nativePath(), QFileInfo(path).path());
    EXPECT_EQ(reference->nativePath(), moved + "/summary.txt");
    EXPECT_EQ(reference->parent()->nativePath(), moved);

    // The root has no parent: a reference without a URL.
    folderitemReference root{kx::FileItem("/"), false};
    const auto none = root.parent();
    ASSERT_TRUE(none);
    QString error = "stale";
    EXPECT_FALSE(none->isValid(error));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(none->nativePath(), QString());
    EXPECT_EQ(none->name(), QString());
    EXPECT_TRUE(none->folderitemValue().isNull());

    // A lost item cannot be examined: no parent.
    ASSERT_TRUE(QFile::remove(moved + "/summary.txt"));
    EXPECT_FALSE(reference->parent());
}

TEST_F(FileReference, RefusesANoneItemAndGivesItsURLBack)
{
    EXPECT_THROW((folderitemReference{kx::FileItem(), false}), kx::NilObjectException);

    const QString path = write("held.txt");
    kx::ns::Object* url = nullptr;
    {
        folderitemReference reference{kx::FileItem(path), false};
        url = reference.Handle();
        ASSERT_TRUE(url);
        EXPECT_TRUE(kx::ns::objectCast<kx::ns::Url>(url)->isFileReferenceURL());
        url->retain();
        EXPECT_EQ(url->retainCount(), 2);
    }
    EXPECT_EQ(url->retainCount(), 1);
    url->release();
}

TEST_F(FileReference, AsAValueItIsTheItemWhereItIsNow)
{
    const QString path = write("value.txt");
    folderitemReference reference{kx::FileItem(path), false};
    const QString moved = QFileInfo(path).path() + "/moved.txt";
    ASSERT_TRUE(QFile::rename(path, moved));
    EXPECT_EQ(Tarnkit::RadoValue(reference.Handle()).toFileItem().nativePath(), moved);
    ASSERT_TRUE(QFile::remove(moved));
    EXPECT_TRUE(Tarnkit::RadoValue(reference.Handle()).isNil());
}

} // namespace
