/*
 * Supplies awkward names and tests an escaper by letting bash itself parse the escaped words.
 */
#include "tests/platform/core/ShellRoundTrip.h"

#include "tests/support/Program.h"

#include <gtest/gtest.h>

namespace kxtest {

QStringList hostileShellNames()
{
    return {
        "plain", "with space", "quote'single", "quote\"double", "dollar$HOME", "${IFS}", "back`tick`", "tab\there",
        "new\nline", "cr\rreturn", "glob*?[x]", "semi;colon&amp|pipe", "paren(s)<>", "back\\slash", "tilde~hash#",
        "Ünïcödé ✓ 😀", "-leading-dash", "!bang", "brace{a,b}", "equals=sign", "trailing\\",
    };
}

void expectShellRoundTrip(const std::function<QString(const QString&)>& escape, const QStringList& texts)
{
    QStringList escaped;
    for (const QString& text : texts)
        escaped.append(escape(text));
    // printf repeats its format for each word, so one run covers all texts; an argument cannot
    // contain NUL, so names with line ends still split correctly.
    const auto run = runProgram("bash", {"-c", "printf '%s\\0' " + escaped.join(' ')});
    ASSERT_TRUE(run.ok()) << run;
    QList<QByteArray> out = run.out.split('\0');
    // Each word ends in NUL, so "a\0b\0" splits into "a", "b" and an empty piece.
    out.removeLast();
    ASSERT_EQ(out.size(), texts.size()) << run;
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(QString::fromUtf8(out.at(i)), texts.at(i)) << "escaped as: " << escaped.at(i).toStdString();
}

} // namespace kxtest
