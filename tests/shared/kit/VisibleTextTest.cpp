#include "shared/kit/VisibleText.h"

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

// Each character that acts instead of showing comes out as an escape; the
// rest, letters of every script and joiners included, stays.
TEST(VisibleText, ControlAndDirectionCharactersShowAsEscapes)
{
    struct Case {
        QString text;
        QString oneLine;   // keepLines off
        QString lines;     // keepLines on
    };
    const QList<Case> cases = {
        {QStringLiteral("plain \u00E9t\u00E9 \u05E9\u05DC\u05D5\u05DD \U0001F469\u200D\U0001F4BB"),
         QStringLiteral("plain \u00E9t\u00E9 \u05E9\u05DC\u05D5\u05DD \U0001F469\u200D\U0001F4BB"),
         QStringLiteral("plain \u00E9t\u00E9 \u05E9\u05DC\u05D5\u05DD \U0001F469\u200D\U0001F4BB")},
        {QStringLiteral("invoice\u202Etxt.exe"), QStringLiteral("invoice\\u202Etxt.exe"),
         QStringLiteral("invoice\\u202Etxt.exe")},
        {QString(QChar(0)) + QStringLiteral("a\x1B[2Jb\x7F\u0085"), QStringLiteral("\\u0000a\\u001B[2Jb\\u007F\\u0085"),
         QStringLiteral("\\u0000a\\u001B[2Jb\\u007F\\u0085")},
        {QStringLiteral("one\r\ntwo\n\tthree\rfour"), QStringLiteral("one\\u000D\\u000Atwo\\u000A\\u0009three\\u000Dfour"),
         QStringLiteral("one\ntwo\n\tthree\\u000Dfour")},
        {QStringLiteral("\u061C\u200E\u200F\u2028\u2029\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069"),
         QStringLiteral("\\u061C\\u200E\\u200F\\u2028\\u2029\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069"),
         QStringLiteral("\\u061C\\u200E\\u200F\\u2028\\u2029\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleControls(c.text), c.oneLine) << c.text.toStdString();
        EXPECT_EQ(visibleControls(c.text, true), c.lines) << c.text.toStdString();
        EXPECT_EQ(holdsControlOrDirection(c.text), c.oneLine != c.text) << c.text.toStdString();
        EXPECT_FALSE(holdsControlOrDirection(c.oneLine));
    }
}

} // namespace
} // namespace Tarnkit
