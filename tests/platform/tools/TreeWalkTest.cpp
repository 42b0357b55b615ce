// The walk behind the tools' -r options, and the listing of the same walk,
// checked against a walk that reads each folder at the moment it meets it.
#include "platform/tools/common/TreeWalk.h"

#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>

#include <dirent.h>

namespace {

using kx::tools::TreeItemKind;

class TreeWalk : public kxtest::SandboxTest {};

// Folder by folder in the order readdir gives, each folder's items straight
// after it; links are named, not entered.
void walkInTurn(const QByteArray& folder, QStringList& seen)
{
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        const QString kind = entry->d_type == DT_DIR ? "d" : entry->d_type == DT_LNK ? "l" : "f";
        seen << kind + ' ' + QFile::decodeName(path);
        if (entry->d_type == DT_DIR)
            walkInTurn(path, seen);
    }
    ::closedir(listing);
}

TEST_F(TreeWalk, VisitsEveryItemOnceInTheOrderOfAWalkThatReadsEachFolderInTurn)
{
    const QString root = sandbox().path("App.app");
    // Folders of uneven depth and width, so the folders of one depth are
    // many and of different sizes; odd names; links to a folder inside and
    // to one outside, neither entered.
    for (int i = 0; i < 40; ++i) {
        QString folder = root + QStringLiteral("/Contents/F%1").arg(i);
        for (int depth = 0; depth < i % 6; ++depth)
            folder += QStringLiteral("/d%1 \n:%2").arg(depth).arg(i);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int f = 0; f < (i * 7) % 11; ++f) {
            QFile file(folder + QStringLiteral("/file%1").arg(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    ASSERT_TRUE(QDir().mkpath(sandbox().path("outside/deep")));
    ASSERT_TRUE(QFile::link(sandbox().path("outside"), root + "/Contents/Out"));
    ASSERT_TRUE(QFile::link("F5", root + "/Contents/F1/Back"));

    QStringList expected;
    walkInTurn(QFile::encodeName(root), expected);
    ASSERT_GT(expected.size(), 250);

    for (const QString& given : {root, root + "/"}) {
        SCOPED_TRACE(given.toStdString());
        QStringList seen;
        kx::tools::walkTree(given, [&](const QString& path, TreeItemKind kind) {
            const QString letter = kind == TreeItemKind::Folder ? "d" : kind == TreeItemKind::Link ? "l" : "f";
            seen << letter + ' ' + path;
        });
        EXPECT_EQ(seen, expected);
        // The listing names the same items in the same order from their
        // folders, whole or in parts of any size, each part full but the
        // last, and naming no more folders than its items need and the
        // folders met among them.
        for (const std::size_t most : {0, 1, 2, 7, 64}) {
            SCOPED_TRACE(most);
            QStringList listed;
            int parts = 0;
            kx::tools::listTreeInParts(given, most, [&](const kx::tools::TreeListing& part) {
                ++parts;
                if (most > 0 && listed.size() + qsizetype(part.items.size()) < expected.size()) {
                    EXPECT_EQ(part.items.size(), most);
                }
                std::set<std::size_t> needed;
                std::set<QByteArray> met;
                for (const kx::tools::TreeListing::Item& item : part.items) {
                    const QString letter = item.kind == TreeItemKind::Folder ? "d" : item.kind == TreeItemKind::Link ? "l" : "f";
                    listed << letter + ' ' + QFile::decodeName(part.pathOf(item));
                    needed.insert(item.folder);
                    if (item.kind == TreeItemKind::Folder)
                        met.insert(part.pathOf(item));
                }
                for (std::size_t i = 0; i < part.folders.size(); ++i)
                    EXPECT_TRUE(needed.count(i) || met.count(part.folders[i])) << part.folders[i].toStdString();
            });
            EXPECT_EQ(listed, expected);
            EXPECT_EQ(parts, most > 0 ? (expected.size() + qsizetype(most) - 1) / qsizetype(most) : 1);
        }
    }
    // A folder that is not there is no items, not a failure.
    int none = 0;
    kx::tools::walkTree(sandbox().path("gone"), [&](const QString&, TreeItemKind) { ++none; });
    EXPECT_EQ(none, 0);
    int parts = 0;
    kx::tools::listTreeInParts(sandbox().path("gone"), 0, [&](const kx::tools::TreeListing& part) {
        ++parts;
        EXPECT_TRUE(part.items.empty());
    });
    EXPECT_EQ(parts, 1);
}

} // namespace
