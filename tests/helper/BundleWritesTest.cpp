// Paths handed to tools that walk them: a batch answers each item as the
// item's own walk would, links on the way included.
#include "helper/run/BundleWrites.h"

#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class BundleWritesTest : public kxtest::SandboxTest {};

TEST_F(BundleWritesTest, ABatchOfPathsAnswersAsEachItemsOwnWalk)
{
    const QString root = sandbox().path(QStringLiteral("App.app"));
    const QString outside = sandbox().path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Contents/Frameworks/F.framework/Versions/A/Resources")));
    ASSERT_TRUE(QDir().mkpath(outside));
    for (const QString& file : {root + QStringLiteral("/Contents/Info.plist"),
                                root + QStringLiteral("/Contents/Frameworks/F.framework/Versions/A/Resources/a.txt"),
                                outside + QStringLiteral("/secret.txt")}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    const QString versions = root + QStringLiteral("/Contents/Frameworks/F.framework/Versions");
    ASSERT_TRUE(QFile::link(QStringLiteral("A"), versions + QStringLiteral("/Current")));
    ASSERT_TRUE(QFile::link(QStringLiteral("Versions/Current/Resources"),
                            root + QStringLiteral("/Contents/Frameworks/F.framework/Resources")));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/Contents/Out")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../../outside/secret.txt"), root + QStringLiteral("/Contents/Leaf")));

    auto writes = kxhelper::BundleWrites::hold(root);
    ASSERT_TRUE(writes) << writes.error().toStdString();
    // Items of one folder after another, folders again after others, the
    // bundle itself, names through links inside and out, a last name that is
    // a link (left as it is), and a path outside.
    const QStringList paths = {
        root + QStringLiteral("/Contents/Info.plist"),
        root + QStringLiteral("/Contents/Frameworks/F.framework/Resources/a.txt"),
        root + QStringLiteral("/Contents/Frameworks/F.framework/Versions/Current/Resources/a.txt"),
        root + QStringLiteral("/Contents/Frameworks/F.framework/Resources/missing.txt"),
        root + QStringLiteral("/Contents/Out/secret.txt"),
        root + QStringLiteral("/Contents/Out/other.txt"),
        root + QStringLiteral("/Contents/Leaf"),
        root + QStringLiteral("/Contents/Frameworks/F.framework/Resources"),
        root + QStringLiteral("/Contents/Frameworks/F.framework/Versions/A/Resources/../Resources/a.txt"),
        root,
        root + QStringLiteral("/Contents"),
        outside + QStringLiteral("/secret.txt"),
        root + QStringLiteral("/Contents/Info.plist"),
    };
    const QList<kx::Expected<QString>> answers = (*writes)->pathsWithin(paths);
    ASSERT_EQ(answers.size(), paths.size());
    int refused = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths.at(i).toStdString());
        const kx::Expected<QString> alone = (*writes)->pathWithin(kx::FileItem(paths.at(i)), false);
        ASSERT_EQ(bool(answers.at(i)), bool(alone));
        if (alone) {
            EXPECT_EQ(*answers.at(i), *alone);
        } else {
            EXPECT_EQ(answers.at(i).error(), alone.error());
            ++refused;
        }
    }
    // The two beneath the link out and the path outside.
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(*answers.at(1), root + QStringLiteral("/Contents/Frameworks/F.framework/Versions/A/Resources/a.txt"));
    EXPECT_EQ(*answers.at(6), root + QStringLiteral("/Contents/Leaf"));
}

// A long batch is answered in runs of neighbouring items on several threads:
// each answer still stands in its own item's place, whatever run its folder
// was first walked in and whichever item of a run is refused.
TEST_F(BundleWritesTest, ALongBatchAnswersEachItemInItsPlace)
{
    const QString root = sandbox().path(QStringLiteral("App.app"));
    const QString outside = sandbox().path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Contents/Resources/deep/er")));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/Contents/Out")));
    ASSERT_TRUE(QFile::link(QStringLiteral("deep/er"), root + QStringLiteral("/Contents/Resources/er")));
    auto writes = kxhelper::BundleWrites::hold(root);
    ASSERT_TRUE(writes) << writes.error().toStdString();

    // Each name tells its number, so an answer in another item's place shows.
    const QStringList folders = {QStringLiteral("/Contents/Resources"), QStringLiteral("/Contents/Resources/er"),
                                 QStringLiteral("/Contents/Out"), QStringLiteral("/Contents/Resources/deep/er")};
    QStringList paths;
    for (int i = 0; i < 1000; ++i) {
        // Runs of one folder of uneven lengths, and folders met again later.
        const QString& folder = folders.at((i / 7 + i / 61) % folders.size());
        paths << root + folder + QStringLiteral("/f%1").arg(i);
        if (i % 97 == 0)
            paths << outside + QStringLiteral("/o%1").arg(i);
    }
    const QList<kx::Expected<QString>> answers = (*writes)->pathsWithin(paths);
    ASSERT_EQ(answers.size(), paths.size());
    int refused = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const kx::Expected<QString> alone = (*writes)->pathWithin(kx::FileItem(paths.at(i)), false);
        ASSERT_EQ(bool(answers.at(i)), bool(alone)) << paths.at(i).toStdString();
        if (alone) {
            ASSERT_EQ(*answers.at(i), *alone) << paths.at(i).toStdString();
            EXPECT_TRUE(answers.at(i)->endsWith(paths.at(i).mid(paths.at(i).lastIndexOf(u'/'))));
        } else {
            ASSERT_EQ(answers.at(i).error(), alone.error()) << paths.at(i).toStdString();
            ++refused;
        }
    }
    EXPECT_GT(refused, 200);
    EXPECT_EQ(*answers.at(paths.indexOf(root + QStringLiteral("/Contents/Resources/er/f7"))),
              root + QStringLiteral("/Contents/Resources/deep/er/f7"));
}

} // namespace
