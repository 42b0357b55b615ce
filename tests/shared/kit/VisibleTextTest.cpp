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

// Format characters draw nothing: each shows as its escape, one beyond the
// first plane too; a joiner stays only where it shapes a script's letters.
TEST(VisibleText, FormatCharactersShowAsEscapes)
{
    struct Case {
        QString text;
        QString shown;
    };
    const QList<Case> cases = {
        {QStringLiteral("Sam\u200Bple\u2060.app"), QStringLiteral("Sam\\u200Bple\\u2060.app")},
        {QStringLiteral("\uFEFFSample\u00AD.app"), QStringLiteral("\\uFEFFSample\\u00AD.app")},
        {QStringLiteral("a\U000E0041b"), QStringLiteral("a\\U000E0041b")},
        {QStringLiteral("Sam\u200Dple \u200C"), QStringLiteral("Sam\\u200Dple \\u200C")},
        {QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"),
         QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleControls(c.text), c.shown) << c.text.toStdString();
        EXPECT_EQ(visibleControls(c.text, true), c.shown) << c.text.toStdString();
    }
}

// A value on its own line: its escapes as above, a long run of spaces
// counted, any other white space escaped; short runs and plain text stay.
TEST(VisibleText, ValuesShowTheirWhiteSpace)
{
    struct Case {
        QString text;
        QString shown;
    };
    const QList<Case> cases = {
        {QStringLiteral("/Apps/My  App.app"), QStringLiteral("/Apps/My  App.app")},
        {QStringLiteral("A") + QString(160, u' ') + QStringLiteral("Packing: none"),
         QStringLiteral("A[160 spaces]Packing: none")},
        {QStringLiteral("A\u00A0B\u3000C\u2009D"), QStringLiteral("A\\u00A0B\\u3000C\\u2009D")},
        {QStringLiteral("<b>x</b>\u200B"), QStringLiteral("<b>x</b>\\u200B")},
        {QStringLiteral("a\nb"), QStringLiteral("a\\u000Ab")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibleValue(c.text), c.shown) << c.text.toStdString();
}

} // namespace
} // namespace Tarnkit
