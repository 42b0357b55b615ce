// Error and message records: the JSON key order, what is left out when blank,
// the tagged line form, and parsing back hostile and broken lines.

#include "shared/document/DocumentHelpViewer.h"
#include "shared/document/kxErrorObject.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/String.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Turns error and message records into JSON and tagged lines, then parses such lines back. A line
// is the record's tag, one TAB and the JSON object; fromString accepts its own tag or bare JSON
// and returns nothing, with the parser's message, when the rest is no object. Printing and help
// pages go through callbacks registered globally, so the tests that set one clear it again before
// their local variables go away.
TEST(ErrorRecord, KeysInOrderAndBlankOnesLeftOut)
{
    // The constructor takes the type before the message, but the JSON writes the message first.
    // The blanks around "try again" survive, since only a text that is blank throughout is left
    // out.
    EXPECT_EQ(kxErrorObject(-20, "troubleshooting/issuesCodeSigning.html", "Signing failed", " try again ", "/tmp/A.app")
                  .stringValue(),
              QStringLiteral(R"({"code":-20,"message":"Signing failed","type":"troubleshooting/issuesCodeSigning.html",)"
                             R"("resolution":" try again ","filePath":"/tmp/A.app"})"));
    // Only resolution and filePath are dropped when blank, and a lone TAB counts as blank; an
    // empty message and type are still written.
    EXPECT_EQ(kxErrorObject(0, "", "", "   ", "\t").stringValue(), QStringLiteral(R"({"code":0,"message":"","type":""})"));
    EXPECT_EQ(kxMessageObject("page.html", "Done", "").stringValue(), QStringLiteral(R"({"message":"Done","type":"page.html"})"));
    EXPECT_EQ(kxErrorObject(1, "t", "m", "", "").lineValue(), QStringLiteral("!KXEO\t{\"code\":1,\"message\":\"m\",\"type\":\"t\"}"));
    EXPECT_EQ(kxMessageObject("t", "m", "/x").lineValue(), QStringLiteral("!KXMO\t{\"message\":\"m\",\"type\":\"t\",\"filePath\":\"/x\"}"));
}

TEST(ErrorRecord, HostileTextsSurviveOnOneLine)
{
    // QStringLiteral takes its length from the literal, so the text with a NUL reaches the record
    // whole.
    const QStringList hostile = {
        QStringLiteral("line one\nline two\r\nthree"),
        QStringLiteral("tab\there \"quoted\" and 'single' \\ backslash"),
        QStringLiteral("!KXEO\t{\"code\":5}"),
        QStringLiteral("nul \u0000 and bell \u0007 and \u2028 separator"),
        QStringLiteral("Mój 大 \U0001F600 \uF8FF"),
        QStringLiteral("{\"code\":1}}]"),
    };
    for (const QString& text : hostile) {
        const kxErrorObject record(-3000, text, text, text, text);
        const QString line = record.lineValue();
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\r'))) << line.toStdString();
        // The single TAB is the one after the tag. TABs inside the texts are escaped, so a reader
        // can split at the first one.
        EXPECT_EQ(line.count(QLatin1Char('\t')), 1) << line.toStdString();
        // Any JSON reader agrees with ours.
        const QJsonObject object = QJsonDocument::fromJson(record.stringValue().toUtf8()).object();
        EXPECT_EQ(object.value("message").toString(), text);

        QString error;
        const auto back = kxErrorObject::fromString(line, error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(back->code, -3000);
        EXPECT_EQ(back->message, text);
        EXPECT_EQ(back->type, text);
        EXPECT_EQ(back->resolution, text);
        EXPECT_EQ(back->filePath, text);

        // The message record has to survive the same texts, including one that looks like a tagged
        // error line.
        const auto message = kxMessageObject::fromString(kxMessageObject(text, text, text).lineValue(), error);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->message, text);
        EXPECT_EQ(message->filePath, text);
    }
}

TEST(ErrorRecord, ParsingDefaultsAndTags)
{
    // A bare tag, a tag followed by blanks, an empty line and an empty object all give a record of
    // defaults, not a failure. The seeded text shows that error is left untouched.
    for (const QString& line : {QStringLiteral("!KXEO\t"), QStringLiteral("!KXEO\t   "), QStringLiteral(""), QStringLiteral("{}")}) {
        QString error = "untouched";
        const auto record = kxErrorObject::fromString(line, error);
        ASSERT_TRUE(record);
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(record->code, -1);
        EXPECT_EQ(record->type, "Unknown");
        EXPECT_EQ(record->message, "Unknown");
        EXPECT_EQ(record->resolution, "");
        EXPECT_EQ(record->filePath, "");
    }
    QString error;
    const auto bare = kxErrorObject::fromString(R"({"code":0,"message":"m","type":"t","extra":[1,2]})", error);
    ASSERT_TRUE(bare);
    // A code of 0 that is present stays 0; the default of -1 is for a missing code only. The
    // unknown key is ignored.
    EXPECT_EQ(bare->code, 0);
    EXPECT_EQ(bare->message, "m");

    const auto stringCode = kxErrorObject::fromString(R"({"code":"17"})", error);
    ASSERT_TRUE(stringCode);
    // A code written as text is converted to a number.
    EXPECT_EQ(stringCode->code, 17);
    const auto hugeCode = kxErrorObject::fromString(R"({"code":1e300})", error);
    ASSERT_TRUE(hugeCode);
    // A number beyond the 64-bit range ends at the largest value instead of overflowing.
    EXPECT_EQ(hugeCode->code, std::numeric_limits<qint64>::max());
}

TEST(ErrorRecord, BrokenLinesGiveNilAndTheParsersMessage)
{
    // The last entry holds two records: the tag is removed once at the start, and what follows the
    // first object breaks the JSON.
    const QStringList broken = {
        QStringLiteral("!KXMO\t{\"message\":\"m\"}"), // the other record's tag stays and breaks the JSON
        QStringLiteral("!KXEO\t[1,2,3]"),
        QStringLiteral("!KXEO\t{\"code\":"),
        QStringLiteral("!KXEO\t\"just a string\""),
        QStringLiteral("!KXEO\t42"),
        QStringLiteral("!KXEO {\"code\":1}"), // a space is no TAB
        QStringLiteral("!KXEO\t{\"a\":1}\n!KXEO\t{\"b\":2}"),
    };
    for (const QString& line : broken) {
        QString error;
        EXPECT_FALSE(kxErrorObject::fromString(line, error)) << line.toStdString();
        EXPECT_FALSE(error.isEmpty()) << line.toStdString();
    }
    QString error;
    // The check works in the other direction too: an error line is no message line.
    EXPECT_FALSE(kxMessageObject::fromString(QStringLiteral("!KXEO\t{\"code\":1}"), error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ErrorRecord, FromSystemError)
{
    // The message comes from the localized description and the resolution from the recovery
    // suggestion, while the code is the error's own.
    auto info = kx::ns::Dictionary::makeMutable();
    info->setObject(kx::ns::String::make("The file could not be written."), "NSLocalizedDescription");
    info->setObject(kx::ns::String::make("Choose another folder."), "NSLocalizedRecoverySuggestion");
    const auto error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, 513, info);
    const auto record = kxErrorObject::fromNSError(error.get(), "troubleshooting/issuesModifyingBundle.html", "/x/Info.plist");
    EXPECT_EQ(record->code, 513);
    EXPECT_EQ(record->message, "The file could not be written.");
    EXPECT_EQ(record->resolution, "Choose another folder.");
    EXPECT_EQ(record->filePath, "/x/Info.plist");
    // An error without a recovery suggestion gives an empty resolution.
    EXPECT_EQ(kxErrorObject::fromNSError(kx::ns::Error::make("D", 2, QStringLiteral("x")).get(), "t", "")->resolution, "");
}

TEST(ErrorRecord, PrintingGoesOnlyThroughTheRegisteredWriter)
{
    // The flag is static and shared by all tests in the process, so it is reset before and after
    // use.
    kxErrorObject::reportedErrors = false;
    kxErrorObject::printError(-1, "t", "m", "", "");
    EXPECT_FALSE(kxErrorObject::reportedErrors); // the GUI build: no effect

    QStringList lines;
    // The lambda holds a reference to the local list, so the writer has to be cleared before this
    // test returns.
    kxMessageObject::setLineWriter([&](const QString& line) { lines << line; });
    kxErrorObject::printError(-5, "t", "bad\nthing", "", "");
    kxMessageObject("t", "note", "").print();
    kxMessageObject::setLineWriter({});
    EXPECT_TRUE(kxErrorObject::reportedErrors);
    // Error and message records arrive at the same writer, in the order they were printed. The
    // line break inside "bad\nthing" does not add a third line.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("!KXEO\t{\"code\":-5,"));
    EXPECT_TRUE(lines[1].startsWith("!KXMO\t{"));
    kxErrorObject::reportedErrors = false;
}

TEST(ErrorRecord, HelpPageOpensThroughTheViewer)
{
    QString shown;
    DocumentHelpViewer::setPageOpener([&](const QString& page) { shown = page; });
    kxErrorObject(-1, "troubleshooting/issuesArchives.html", "m", "", "").showHelp();
    // Cleared for the same reason as the line writer: the opener refers to the local variable
    // shown.
    DocumentHelpViewer::setPageOpener({});
    EXPECT_EQ(shown, "troubleshooting/issuesArchives.html");
    kxErrorObject(-1, "x.html", "m", "", "").showHelp(); // no viewer: dropped
}

} // namespace
