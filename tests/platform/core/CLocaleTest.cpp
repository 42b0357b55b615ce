// The C library's services that follow the locale, in the C form whatever
// the locale: error texts in English, numbers with a point.
#include "platform/core/CLocale.h"

#include "tests/support/Program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <langinfo.h>

namespace {

TEST(CLocale, ErrorTextsAreEnglishAndNumbersHaveAPointInEveryLocale)
{
    const std::pair<int, const char*> texts[] = {
        {ENOENT, "No such file or directory"},
        {EISDIR, "Is a directory"},
        {ENOTDIR, "Not a directory"},
        {ELOOP, "Too many levels of symbolic links"},
    };
    for (const auto& [number, text] : texts)
        EXPECT_EQ(kx::systemErrorText(number), QString::fromLatin1(text)) << number;
    {
        const kx::CLocaleScope cForm;
        EXPECT_STREQ(::nl_langinfo(RADIXCHAR), ".");
        EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
    }
    const QByteArray after = ::nl_langinfo(RADIXCHAR);
    if (!kxtest::ranAgainInGerman()) {
        EXPECT_EQ(after, QByteArray(",")) << "the scope gives the thread its locale back";
    }
}

} // namespace
