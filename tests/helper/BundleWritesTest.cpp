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

} // namespace
