#include "shared/bundle/BundleListing.h"

#include "platform/core/InProcessTools.h"
#include "platform/core/Workers.h"
#include "platform/tools/file/FileTool.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

namespace {

struct Listed {
    QString output;
    QString errorOutput;
    int exitCode = -1;
    QStringList paths;
};

class BundleListingTest : public kxtest::SandboxTest {
protected:
    void TearDown() override
    {
        kx::tools::forgetInProcessTools();
        SandboxTest::TearDown();
    }

    static Listed list(const QString& path, kx::Shell::Mode mode)
    {
        BundleListing listing;
        listing.setMode(mode);
        listing.setFileOptions({"-0"});
        QEventLoop loop;
        QObject::connect(&listing, &BundleListing::completed, &loop, &QEventLoop::quit);
        EXPECT_TRUE(listing.start(path));
        if (listing.isRunning()) {
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_FALSE(listing.isRunning());
        return {listing.output(), listing.errorOutput(), listing.exitCode(), listing.paths()};
    }

    // Files made as hard links of one: many names cost directory entries only.
    void makeTree(const QString& root, int files)
    {
        const QString original = sandbox().path("original.txt");
        QFile text(original);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("some text\n");
        text.close();
        for (int i = 0; i < files; ++i) {
            const QString folder = root + QString("/Contents/Resources/f%1").arg(i / 500);
            QDir().mkpath(folder);
            // Names long enough to be cut between two reads of find's output,
            // and some that hold a line break or file's separator.
            QString name = folder + QString("/a resource with a rather long name %1").arg(i, 5, 10, QChar('0'));
            if (i % 97 == 0)
                name += "\nline: break";
            ASSERT_EQ(::link(QFile::encodeName(original).constData(), QFile::encodeName(name).constData()), 0);
        }
    }
};

// A synchronous listing hands an in-process file find's names in turns as
// find writes them; it says exactly what the listing through xargs and the
// stand-in's own process says, whatever the number of turns.
TEST_F(BundleListingTest, NamesHandedOverInTurnsListAsOneRunDoes)
{
    const QString app = sandbox().path("Many.app");
    makeTree(app, 5000);
    const QString missing = sandbox().path("Missing.app");

    // Turns are described on several threads at once.
    QMutex turnsLock;
    QList<QStringList> turns;
    kx::tools::registerInProcessTool("/usr/bin/file", [&](const QStringList& arguments) {
        {
            const QMutexLocker locked(&turnsLock);
            turns.append(arguments);
        }
        return kx::tools::fileTool(arguments);
    });

    for (const QString& path : {app, missing}) {
        SCOPED_TRACE(path.toStdString());
        turns.clear();
        const Listed inTurns = list(path, kx::Shell::Mode::Synchronous);
        const Listed started = list(path, kx::Shell::Mode::Asynchronous);

        EXPECT_EQ(inTurns.output, started.output);
        EXPECT_EQ(inTurns.errorOutput, started.errorOutput);
        EXPECT_EQ(inTurns.exitCode, started.exitCode);
        EXPECT_EQ(inTurns.paths, started.paths);

        // Every name went to file once, in find's order.
        QStringList handed;
        for (const QStringList& turn : turns) {
            EXPECT_EQ(turn.mid(0, 2), QStringList({"-h", "-0"}));
            handed += turn.mid(2);
        }
        EXPECT_EQ(handed, inTurns.paths);
        // Handed on as it comes, the output is the same bytes in the same
        // order, each turn's whole, with one core (no thread to describe
        // beside the receiver) or several; also in many small turns, find
        // waiting on file most of the way, and every name described once.
        for (const bool smallTurns : {false, true}) {
            std::optional<BundleListing::TurnsForTests> sizes;
            if (smallTurns)
                sizes.emplace(100, 1);
            for (const unsigned workers : {1u, 4u}) {
                SCOPED_TRACE(::testing::Message() << workers << " workers, small turns " << smallTurns);
                const kx::WorkerCountForTests count(workers);
                turns.clear();
                QByteArray handedOn;
                int pieces = 0;
                BundleListing::list(path, {"-0"}, [&](QByteArrayView bytes) {
                    handedOn += bytes;
                    ++pieces;
                });
                EXPECT_TRUE(handedOn == inTurns.output.toUtf8());
                EXPECT_EQ(pieces, turns.size());
                QStringList described;
                for (const QStringList& turn : turns)
                    described += turn.mid(2);
                described.sort();
                QStringList named = inTurns.paths;
                named.sort();
                EXPECT_EQ(described, named);
                // A turn takes the names of one read of find's output at least.
                if (smallTurns && path == app) {
                    EXPECT_GT(turns.size(), 4);
                }
            }
        }
        if (path == app) {
            EXPECT_GT(turns.size(), 1);
            EXPECT_EQ(inTurns.paths.size(), 5000 + 10 + 3);
            EXPECT_EQ(inTurns.exitCode, 0);
            EXPECT_EQ(inTurns.errorOutput, "");
            EXPECT_EQ(inTurns.output.count(": ASCII text"), 5000);
        } else {
            // Nothing named: find's complaint and exit code, and no file run.
            EXPECT_TRUE(turns.isEmpty());
            EXPECT_NE(inTurns.exitCode, 0);
            EXPECT_TRUE(inTurns.errorOutput.contains("Missing.app")) << inTurns.errorOutput.toStdString();
            EXPECT_EQ(inTurns.output, "");
        }
    }
}

} // namespace
