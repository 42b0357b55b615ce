// The head scanner of help pages: what it takes from the head, what it passes
// over, and that broken or foreign pages still give a result.

#include "app/tools/help/HTMLPage.h"

#include "tests/support/Sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Text goes straight into the page, which is built on an empty file item, so a case needs no file
// on disk.
HTMLPage scanned(const QString& text)
{
    HTMLPage page{kx::FileItem()};
    page.decomposeText(text);
    return page;
}

// The keywords meta appears three times, before the head, inside it and in the body, and the one
// inside must win. Upper and lower case are mixed in tag and attribute names, because matching
// must not depend on case.
TEST(HTMLPageTest, HeadFieldsAreTakenAsTheyStand)
{
    const HTMLPage page = scanned(QStringLiteral(
        "<!DOCTYPE html>\n<meta name=\"keywords\" content=\"before head\">\n"
        "<html><HEAD lang=\"en\">\n"
        "<title>\n  Signing &amp; Notarizing\n</title>\n"
        "<META NAME=\"Keywords\" CONTENT=\"signing, code signature; hardened runtime\" />\n"
        "<meta name=description content=\"How the application is signed.\">\n"
        "<meta name=\"generator\" content=\"ignored\">\n"
        "</head><body>\n<meta name=\"keywords\" content=\"in body\"><title>Body title</title>\n"
        "<a name=\"top\"></a></body></html>"));
    // The title is raw text: the line breaks, the indent and the undecoded &amp; all stay, so
    // trimming or decoding is left to whoever uses it.
    EXPECT_EQ(page.title, QStringLiteral("\n  Signing &amp; Notarizing\n"));
    EXPECT_EQ(page.description, QStringLiteral("How the application is signed."));
    // Commas come first, the semicolon further in: the split is at semicolons.
    EXPECT_EQ(page.keywords, QStringList({QStringLiteral("signing, code signature"), QStringLiteral("hardened runtime")}));
}

// Where a text mixes separators, the kind that turns up further in does the splitting: "x; y: z"
// splits at the colon and keeps "x; y" whole. Pieces are trimmed and blank ones dropped, so " ; ;
// " gives an empty list. Text without a separator comes back as one entry, which makes "" a list
// holding one empty string.
TEST(HTMLPageTest, KeywordSplit)
{
    struct Case {
        const char* content;
        QStringList expected;
    };
    const Case cases[] = {
        {"signing", {"signing"}},
        {"", {""}},
        {"a, b,, c,", {"a", "b", "c"}},
        {"a:b; c", {"a:b", "c"}},
        {"x; y: z", {"x; y", "z"}},
        {" , ; ", {","}},
        {" ; ; ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(HTMLPage::extractArray(QString::fromUtf8(c.content)), c.expected);
    }
}

// An unquoted value ends at the first space, so a space right after the equals sign gives an empty
// value, even with a quoted text behind it. Single quotes are ordinary characters. A double quote
// that is not closed takes the rest of the text, and a repeated attribute keeps its last value.
TEST(HTMLPageTest, AttributeValues)
{
    struct Case {
        const char* attributes;
        const char* name;
        const char* expected;   // nullptr: absent
    };
    const Case cases[] = {
        {" name=keywords content=one two", "content", "one"},
        {" content=\"one two\" name=x", "content", "one two"},
        {" name=\"x\" content=\"last\"", "content", "last"},
        {" name=x content=abc", "content", "abc"},
        {" content= spaced", "content", ""},
        {" CONTENT =\"a\"", "content", "a"},
        {" content= \"a\"", "content", ""},
        {" content='single quoted'", "content", "'single"},
        {" content=\"never closed", "content", "never closed"},
        {" content=\"a\" content=\"b\"", "content", "b"},
        {" no values here", "content", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const HelpIndex::FoldedKeyMap<QString> values = HTMLPage::extractProperties(QString::fromUtf8(c.attributes));
        const QString* value = values.find(QString::fromUtf8(c.name));
        // An attribute without an equals sign must leave no entry at all, which differs from an
        // entry with an empty value.
        if (!c.expected) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        // Stops the test before a null pointer is dereferenced on the next line.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, QString::fromUtf8(c.expected));
    }
}

TEST(HTMLPageTest, PassedOverOrBrokenMarkup)
{
    // A line break after "meta" makes another tag name.
    EXPECT_TRUE(scanned(QStringLiteral("<head><meta\nname=\"keywords\" content=\"a\">")).keywords.isEmpty());
    // No head: nothing, and no failure.
    const HTMLPage bare = scanned(QStringLiteral("<html><title>t</title><meta name=keywords content=a></html>"));
    EXPECT_TRUE(bare.title.isEmpty());
    EXPECT_TRUE(bare.keywords.isEmpty());
    // A title closed in upper case is still taken; one never closed leaves none.
    EXPECT_EQ(scanned(QStringLiteral("<head><title>Shouting</TITLE><meta name=keywords content=k>")).title,
              QStringLiteral("Shouting"));
    // The unclosed title must not swallow what follows: the scan goes on behind the title tag and
    // still finds the meta.
    const HTMLPage open = scanned(QStringLiteral("<head><title>Open <meta name=keywords content=k>"));
    EXPECT_TRUE(open.title.isEmpty());
    EXPECT_EQ(open.keywords, QStringList({QStringLiteral("k")}));
    // A tag cut off at the end of the text is the last one read.
    EXPECT_EQ(scanned(QStringLiteral("<head><meta name=keywords content=\"cut off")).keywords,
              QStringList({QStringLiteral("cut off")}));
    // These fragments stop at awkward points of a tag. Nothing is asserted about the result; the
    // case passes when each scan returns.
    for (const char* text : {"<", ">", "<<<>>>", "<head", "<head><title", "<head><title>", "<head><meta", "<head><meta =",
                             "<head><meta name=\"", "<head><meta name=keywords content="}) {
        SCOPED_TRACE(text);
        scanned(QString::fromUtf8(text));
    }
}

TEST(HTMLPageTest, PageRecord)
{
    HTMLPage page{kx::FileItem()};
    page.title = QStringLiteral("Title");
    page.relativePath = QStringLiteral("sub/page.html");
    // An empty description is still written, while an empty keyword list leaves out its key.
    EXPECT_EQ(page.JSONItemValue().keys(),
              QStringList({QStringLiteral("desc"), QStringLiteral("rPth"), QStringLiteral("titl")}));
    page.keywords = QStringList({QStringLiteral("a"), QStringLiteral("b")});
    kx::JSONItem record = page.JSONItemValue();
    record.setCompact(true);
    EXPECT_EQ(record.toString(),
              QStringLiteral("{\"desc\":\"\",\"keyw\":[\"a\",\"b\"],\"rPth\":\"sub/page.html\",\"titl\":\"Title\"}"));
}

TEST(HTMLPageTest, ForeignEncodings)
{
    // The literal is split after \xfc because a hex escape takes in all hex digits that follow,
    // and the "be" and "f" of the next letters would count as such.
    const QByteArray latin1 = "<head><title>R\xe9sum\xe9</title><meta name=keywords content=\"\xfc" "berpr\xfc" "fung\">";
    // The byte e9 followed by "s" is not valid UTF-8, so the page must be read as Latin-1.
    EXPECT_EQ(HTMLPage::decodePage(latin1), QString::fromLatin1(latin1));
    const QString utf8 = QString::fromUtf8("<head><title>Résumé</title>");
    EXPECT_EQ(HTMLPage::decodePage(utf8.toUtf8()), utf8);
    QByteArray utf16 = QByteArray::fromHex("fffe");
    const QString text = QStringLiteral("<head><title>Wide</title>");
    // The length is given in bytes, two for each UTF-16 unit, since the data contains zero bytes.
    // The units are in host order, which matches the mark fffe on a little endian machine.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(HTMLPage::decodePage(utf16), text);
}

class HTMLPageFileTest : public kxtest::SandboxTest {};

TEST_F(HTMLPageFileTest, ReadsTheFileOrSaysWhy)
{
    const QString path = sandbox().path(QStringLiteral("page.html"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<head><title>Caf\xe9</title><meta name=\"keywords\" content=\"caf\xe9, tea\"></head>");
    file.close();

    HTMLPage page{kx::FileItem(path)};
    QString error;
    ASSERT_TRUE(page.decomposeHTML(error));
    EXPECT_EQ(page.title, QString::fromUtf8("Café"));
    EXPECT_EQ(page.keywords, QStringList({QString::fromUtf8("café"), QStringLiteral("tea")}));

    // The hook returns an error code for the operation to fail with, or 0 to let it through. It is
    // set on the class, not on one item, so it stays in force until it is replaced.
    kx::FileItem::setFaultHook([](const QString& operation, const QString&) {
        return operation == QStringLiteral("read") ? EACCES : 0;
    });
    HTMLPage denied{kx::FileItem(path)};
    // A title set beforehand shows that a failed read leaves the fields untouched.
    denied.title = QStringLiteral("kept");
    EXPECT_FALSE(denied.decomposeHTML(error));
    kx::FileItem::setFaultHook({});
    EXPECT_EQ(error, QStringLiteral("Unable to read the file, code: 13"));
    EXPECT_EQ(denied.title, QStringLiteral("kept"));
}

// The callback says stop the first time it is asked, and even the keywords meta right behind the
// head must then be missing.
TEST(HTMLPageTest, CancelEndsTheScan)
{
    HTMLPage page{kx::FileItem()};
    int asked = 0;
    page.decomposeText(QStringLiteral("<head><meta name=keywords content=a><title>t</title>"),
                       [&] { return ++asked >= 1; });
    EXPECT_TRUE(page.title.isEmpty());
    EXPECT_TRUE(page.keywords.isEmpty());
}

} // namespace
