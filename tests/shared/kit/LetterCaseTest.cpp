/*
 * Checks comparison, searching and replacement that ignore letter case, including accented letters
 * and empty search text.
 */
#include "shared/kit/LetterCase.h"

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

TEST(LetterCase, ComparesAndSearchesWithoutRegardToCase)
{
    EXPECT_TRUE(sameText("Contents/MacOS", "contents/macos"));
    EXPECT_TRUE(sameText("ÉTÉ.lproj", "été.lproj"));
    EXPECT_FALSE(sameText("a", "ab"));
    // By character code "B" comes before "a", so this order holds only when case is ignored.
    EXPECT_LT(compareText("apple", "Banana"), 0);
    EXPECT_TRUE(startsWithText("/Volumes/Data/x", "/volumes/"));
    EXPECT_TRUE(endsWithText("Sample.APP", ".app"));
    EXPECT_TRUE(containsText("Developer ID Installer: X", "installer"));
    // The search starts at index 2, past the "X" at 1, and finds the "x" at 3.
    EXPECT_EQ(indexOfText("aXbxc", "x", 2), 3);
    EXPECT_EQ(indexOfText("abc", "d"), -1);
}

TEST(LetterCase, ReplacesEveryOccurrenceOnce)
{
    EXPECT_EQ(replaceAllText("$(Name) and $(NAME)", "$(name)", "Sample"), "Sample and Sample");
    // The inserted text is not searched again.
    EXPECT_EQ(replaceAllText("aa", "a", "Aa"), "AaAa");
    EXPECT_EQ(replaceAllText("text", "", "x"), "text");
}

} // namespace
} // namespace Tarnkit
