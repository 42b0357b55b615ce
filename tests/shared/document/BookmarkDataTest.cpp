// Paths read out of stored bookmark data, and data that must not be trusted.

#include "shared/document/BookmarkData.h"
#include "tests/shared/document/BookmarkBuilder.h"

#include <gtest/gtest.h>

namespace {

TEST(BookmarkData, PathComponentsJoinedFromTheRoot)
{
    EXPECT_EQ(BookmarkData::path(kxtest::makeBookmark({"Users", "anna", "Desktop", "Out put"})),
              QStringLiteral("/Users/anna/Desktop/Out put"));
    EXPECT_EQ(BookmarkData::path(kxtest::makeBookmark({"Volumes", "Mój 大"})), QStringLiteral("/Volumes/Mój 大"));
}

TEST(BookmarkData, BrokenOrHostileDataGivesNothing)
{
    const QByteArray good = kxtest::makeBookmark({"Users", "anna"});
    EXPECT_FALSE(BookmarkData::path({}));
    EXPECT_FALSE(BookmarkData::path("book"));
    EXPECT_FALSE(BookmarkData::path("alis" + good.mid(4)));
    // The last four bytes are a reserved field of the table entry, never read.
    for (qsizetype length = 0; length < good.size() - 4; length += 3)
        EXPECT_FALSE(BookmarkData::path(good.left(length))) << length;
    EXPECT_FALSE(BookmarkData::path(kxtest::makeBookmark({"Users", "..", "etc"})));
    EXPECT_FALSE(BookmarkData::path(kxtest::makeBookmark({"a/b"})));
    EXPECT_FALSE(BookmarkData::path(kxtest::makeBookmark({QStringLiteral("nul\u0000here")})));
    EXPECT_FALSE(BookmarkData::path(kxtest::makeBookmark({"x"}, true))); // a table linked to itself

    QByteArray hugeHeader = good;
    qToLittleEndian<quint32>(0xFFFFFFF0u, hugeHeader.data() + 12);
    EXPECT_FALSE(BookmarkData::path(hugeHeader));
    QByteArray hugeTable = good;
    qToLittleEndian<quint32>(0xFFFFFFF0u, hugeTable.data() + 48);
    EXPECT_FALSE(BookmarkData::path(hugeTable));
}

} // namespace
