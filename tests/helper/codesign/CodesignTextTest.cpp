// The shell-word splitter that turns stored codesign fragments into argument
// lists, and the reader of result texts.

#include "shared/kit/ShellWords.h"
#include "helper/codesign/halvaneResponseCleaner.h"

#include <gtest/gtest.h>

namespace {


using Tarnkit::splitShellWords;

struct SplitCase {
    const char* text;
    QStringList words;
};

TEST(ShellWords, SplitsAsAPosixShellWithoutExpanding)
{
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"-vvvv", {"-vvvv"}},
        {"-o runtime", {"-o", "runtime"}},
        // The identity setter's form: one word, the quote, dollar, backquote
        // and backslash escaped inside double quotes.
        {R"(-s "A \"B\" \$C")", {"-s", R"(A "B" $C)"}},
        {R"(-s "back\\slash \`tick\`")", {"-s", R"(back\slash `tick`)"}},
        // Inside double quotes other backslashes stay.
        {R"("a\b\n")", {R"(a\b\n)"}},
        {R"(--prefix="com.\"x")", {R"(--prefix=com."x)"}},
        // Single quotes keep everything, backslashes included.
        {R"('a b\ "c" $HOME')", {R"(a b\ "c" $HOME)"}},
        // Outside quotes a backslash escapes any character.
        {R"(a\ b\(c\)\'\"\$\;\|\&\\)", {R"(a b(c)'"$;|&\)"}},
        // Empty quotes make an empty word; adjacent pieces join.
        {R"('' "" a'b'"c"d)", {"", "", "abcd"}},
        // Nothing is expanded, globbed, substituted or run.
        {"$HOME ~ *.app `id` $(id) a;b|c&d>e<f #g", {"$HOME", "~", "*.app", "`id`", "$(id)", "a;b|c&d>e<f", "#g"}},
        // A line feed in single quotes, as a shell-escaped path carries it.
        {"'a\nb'", {"a\nb"}},
        {"a\\\nb", {"ab"}},
        {"\"a\\\nb\"", {"ab"}},
        {"trailing\\", {"trailing\\"}},
    };
    for (const SplitCase& item : cases) {
        const auto words = splitShellWords(QString::fromUtf8(item.text));
        ASSERT_TRUE(words) << item.text;
        EXPECT_EQ(*words, item.words) << item.text;
    }
}

TEST(ShellWords, AnOpenQuoteIsAnError)
{
    for (const char* text : {"'open", "\"open", R"("a\")", "a 'b' 'c"}) {
        const auto words = splitShellWords(QString::fromUtf8(text));
        EXPECT_FALSE(words) << text;
    }
}

struct ReaderCase {
    QString text;
    qint64 code;
    QString message;
    QStringList lines;
};

TEST(ResultTextReader, ReadsTheCodeTheMessageAndEveryLine)
{
    const ReaderCase cases[] = {
        {"0:Overrides Applied", 0, "Overrides Applied", {}},
        {"-24:No main file, options:64", -24, "No main file, options:64", {}},
        {"0:Completed, options:449\na: signed\n\nb: signed\n", 0, "Completed, options:449", {"a: signed", "", "b: signed"}},
        {"1:Failed, options:192\nline", 1, "Failed, options:192", {"line"}},
        {"2.9:x", 2, "x", {}},
        {"-2.9:x", -2, "x", {}},
        {"no colon here\nnext", 0, "", {"next"}},
        {"17\nnext", 17, "", {"next"}},
        {"abc:def", 0, "def", {}},
        {"", 0, "", {}},
        // Two line ends at the end: the empty line between them is not given.
        {"0:ok\nlast\n\n", 0, "ok", {"last"}},
        // A carriage return is part of the line.
        {"0:ok\r\nwindows\r\n", 0, "ok\r", {"windows\r"}},
    };
    for (const ReaderCase& item : cases) {
        halvaneResponseCleaner reader(item.text);
        EXPECT_EQ(reader.errorCode, item.code) << item.text.toStdString();
        EXPECT_EQ(reader.message, item.message) << item.text.toStdString();
        QStringList lines;
        while (!reader.eof())
            lines << reader.readLine();
        EXPECT_EQ(lines, item.lines) << item.text.toStdString();
        EXPECT_TRUE(reader.allData.endsWith('\n'));
        EXPECT_EQ(reader.length, reader.allData.size());
    }
}

// Names with line ends of their own, as codesign prints them raw: a line end
// inside a kept name that starts on the line does not end it; anywhere else,
// and in names not kept, line ends split as always.
TEST(ResultTextReader, KeptNamesWithLineEndsStayInOneLine)
{
    struct Case {
        const char* name;
        QString text;
        QStringList kept;
        QStringList lines;
    };
    const QString app = "/out/Two\nLines.app";
    const QList<Case> cases = {
        {"the bundle and a path inside it", "0:ok\n" + app + ": signed bundle\n" + app + "/Contents/x: signed\nend", {app},
         {app + ": signed bundle", app + "/Contents/x: signed", "end"}},
        {"after other text on the line", "1:failed\nIn subcomponent: " + app + "/Contents/y\n", {app},
         {"In subcomponent: " + app + "/Contents/y"}},
        {"two line ends in one name", "0:ok\n/a\nb\nc: signed\nnext", {"/a\nb\nc"}, {"/a\nb\nc: signed", "next"}},
        {"two kept names on one line", "0:ok\n/p\nq -> /r\ns\n", {"/p\nq", "/r\ns"}, {"/p\nq -> /r\ns"}},
        {"a name that ends the text", "0:ok\nlast /z\n", {"/z\n"}, {"last /z"}},
        {"not kept: split as before", "0:ok\n" + app + ": signed\n", {"/other\nname"},
         {"/out/Two", "Lines.app: signed"}},
        {"a kept name without a line end changes nothing", "0:ok\na\nb", {"a"}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        halvaneResponseCleaner reader(c.text);
        reader.keepWhole(c.kept);
        QStringList lines;
        while (!reader.eof())
            lines << reader.readLine();
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(ResultTextReader, AnEmptyTextEndsAtOnce)
{
    halvaneResponseCleaner reader("");
    EXPECT_TRUE(reader.eof());
    EXPECT_EQ(reader.allData, "\n");
    EXPECT_EQ(reader.readLine(), "");
}

} // namespace
