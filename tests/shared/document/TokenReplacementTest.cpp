// The token replacer in document and wrapped mode: the token order, exact
// and case-ignoring tokens, blank values, XML encoding and the architecture
// word.

#include "tests/shared/document/TokenDoubles.h"

#include "platform/core/RuntimeException.h"

#include <QXmlStreamReader>

namespace kxtest {
namespace {

struct TokenCase {
    QString text;
    QString expected;
};

// With the default null architectures the replacer works out the word for $(bundleArch) itself; a
// filled argument is inserted as given. EXPECT rather than ASSERT lets the remaining cases run
// after a mismatch, and the input text names the failing one.
void expectAll(dynamicTextReplacement& replacer, const QList<TokenCase>& cases, const QString& architectures = {})
{
    for (const TokenCase& c : cases)
        EXPECT_EQ(replacer.replace(c.text, architectures), c.expected) << c.text.toStdString();
}

TEST_F(TokenTest, DocumentModeFillsEveryToken)
{
    setOverride("TWKXPublisherName", "Acme");
    setOverride("LSMinimumSystemVersion", "10.13");
    setTeam("Acme Inc", "ABCDE12345");
    // Tokens differ in how they treat case. $(PUBLISHER) stays because that token must match
    // exactly, while $(BUNDLEID) is filled in any case. $(MINOS) alone stays too, yet is filled
    // once $(minOS) stands in the same text. Unknown tokens and a lone "$(" come through
    // unchanged.
    expectAll(*replacer, {
        {"no tokens here", "no tokens here"},
        {"$(dateYear)/${year}/${YEAR}", "2025/2025/2025"},
        {"Made by $(publisher) in ${year}", "Made by Acme in 2025"},
        {"$(PUBLISHER)", "$(PUBLISHER)"},
        {"$(teamID) $(certTeamID) $(CERTDEVELOPERNAME)", "ABCDE12345 ABCDE12345 Acme Inc"},
        {"$(channel)", "Website"},
        {"$(MINOS)", "$(MINOS)"},
        {"$(minOS) $(MINOS)", "10.13 10.13"},
        {"$(BundleName) $(BUNDLEID)", "Notes com.acme.notes"},
        {"$(bundleVerString) ($(bundleVersion))", "2.1 (2.1.3.2.45)"},
        {"$(bundleName) - $(channel) ($(bundleArch))", "Notes - Website (UB)"},
        {"$(unknown) $(", "$(unknown) $("},
    });
    // The check looks for an opening "${" or "$(" and needs neither a closing bracket nor a known
    // name. A space between the dollar sign and the bracket, as in the third text, breaks the
    // match.
    EXPECT_TRUE(replacer->needsReplacing("a ${x"));
    EXPECT_TRUE(replacer->needsReplacing("a $(x"));
    EXPECT_FALSE(replacer->needsReplacing("a $ (x) {y}"));

    // The identifier was filled from the application above; an override set afterwards takes its
    // place in the next replacement, so nothing is kept from the earlier one.
    setOverride("CFBundleIdentifier", "com.acme.override");
    document->setChannel(8);
    expectAll(*replacer, {{"$(bundleID) $(channel)", "com.acme.override Internal"}});
}

TEST_F(TokenTest, MissingSourcesKeepTheirTokens)
{
    // With the key gone there is no value at all, and the token stays as text. That differs from a
    // blank value, which is inserted and can take a space with it.
    document->infoPlist()->remove("TWKXPublisherName");
    EXPECT_EQ(replacer->replace("Made by $(publisher) in ${year}", {}), "Made by $(publisher) in 2025");
    EXPECT_EQ(replacer->replace("$(teamID) $(certDeveloperName)", {}), "$(teamID) $(certDeveloperName)");

    // A new document's publisher is the team's name, filled by a later step.
    auto fresh = kestrixDocument::create();
    // The new document has a replacer of its own with its own date, so the fixed one is copied
    // over to keep the expected year at 2025.
    fresh->textReplacer->currentDate = replacer->currentDate;
    const QString notice = fresh->infoPlist()->textValue("NSHumanReadableCopyright");
    EXPECT_EQ(fresh->textReplacer->replace(notice, {}), "©2025 $(certDeveloperName)\nAll rights reserved");
    auto team = std::make_shared<FakeTeam>();
    team->setName("Jane Doe");
    fresh->codesigning()->setTeam(team);
    EXPECT_EQ(fresh->textReplacer->replace(notice, {}), "©2025 Jane Doe\nAll rights reserved");

    // Without a source application the application's tokens stay, the rest
    // are filled, and the missing-source hook runs once per replacement.
    int reported = 0;
    // The handler belongs to the class, not to one replacer, and captures a local variable by
    // reference. It must be cleared before this test ends, or a later replacement could write to a
    // variable that is gone.
    dynamicTextReplacement::setMissingSourceHandler([&reported] { ++reported; });
    fresh->setChannel(2);
    fresh->infoPlist()->value("LSMinimumSystemVersion", kx::ns::String::make("11.0").get());
    EXPECT_EQ(fresh->textReplacer->replace("$(bundleName) $(bundleArch) $(bundleVersion) $(minOS) $(channel) ${year}", {}),
              "$(bundleName) $(bundleArch) $(bundleVersion) 11.0 App Store 2025");
    // Three application tokens in one text still count as one report.
    EXPECT_EQ(reported, 1);
    // The fixture's document has a source application, so this replacement leaves the count at 1.
    replacer->replace("$(bundleName)", {});
    EXPECT_EQ(reported, 1);
    dynamicTextReplacement::setMissingSourceHandler({});

    // This replacer has neither a document nor a wrapped application. Even "x", which holds no
    // token, throws, so the sources are checked before the text is scanned for tokens.
    dynamicTextReplacement orphan;
    EXPECT_THROW(orphan.replace("x", {}), kx::NilObjectException);
    EXPECT_THROW(orphan.versionStrings(), kx::NilObjectException);
    EXPECT_THROW(orphan.architectureValues(), kx::NilObjectException);
}

// A blank value removes one space standing before its token: "Notes $(bundleVerString)" becomes
// "Notes" with no trailing space. Where no space precedes, nothing more is removed, so "v$(minOS)"
// gives "v". A publisher of three spaces standing alone is inserted as it is.
TEST_F(TokenTest, BlankValuesTakeOneSpaceWithThem)
{
    setOverride("TWKXPublisherName", "   ");
    application->plist->value("CFBundleShortVersionString", kx::ns::String::make("").get());
    // Channel 1 keeps the empty short version empty. On other channels it would be built from the
    // build number, "2.1.3.2.45" giving "2.1.3", and the version rows below would no longer be
    // blank.
    document->setChannel(1);
    expectAll(*replacer, {
        {"$(bundleName) $(publisher)", "Notes"},
        {"$(publisher)", "   "},
        {"Notes $(bundleVerString)", "Notes"},
        {"$(bundleVerString)x $(bundleVerString)", "x"},
        {"v$(minOS)", "v"},
        {"at end $(minOS)", "at end"},
    });
}

// The tokens are filled in a fixed order, each in one pass over the text. The publisher comes
// before the bundle name, so a $(bundleName) inside the publisher is still filled. The reverse is
// not: a $(publisher) inside the name arrives too late, and the name's own token is not filled a
// second time.
TEST_F(TokenTest, ValuesAreScannedByLaterStepsOnly)
{
    setOverride("TWKXPublisherName", "$(bundleName) Labs");
    EXPECT_EQ(replacer->replace("$(publisher)", {}), "Notes Labs");
    setOverride("TWKXPublisherName", "Acme");
    application->appName = "$(publisher) $(bundleName)";
    EXPECT_EQ(replacer->replace("$(bundleName)", {}), "$(publisher) $(bundleName)");
}

TEST_F(TokenTest, XMLEncodingMakesValuesSafeInsideXML)
{
    // The value holds all five characters that XML reserves, and also a ready-made "&amp;". That
    // one must become "&amp;amp;", or reading it back would give a bare "&" instead of the
    // original text.
    const QString hostile = QStringLiteral("Smith & Sons <b>\"Q\"</b> 'x' &amp;");
    setOverride("TWKXPublisherName", hostile);
    const QString encoded = replacer->replaceWithXMLEncoding("$(publisher)");
    EXPECT_EQ(encoded, "Smith &amp; Sons &lt;b&gt;&quot;Q&quot;&lt;/b&gt; &apos;x&apos; &amp;amp;");
    // The plain replacement inserts the value as it is.
    EXPECT_EQ(replacer->replace("$(publisher)", {}), hostile);

    // The encoded text inside a property list reads back as the value.
    QXmlStreamReader reader(QStringLiteral("<dict><key>k</key><string>%1</string><x a=\"%1\" b='%1'/></dict>").arg(encoded));
    QStringList texts;
    while (!reader.atEnd()) {
        // readNext() moves the reader on in the first condition, and the second branch tests that
        // same token without moving again. The encoded text stands in an element, a double-quoted
        // and a single-quoted attribute, so both kinds of quote have to be encoded for the
        // document to parse.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("string"))
            texts << reader.readElementText();
        else if (reader.isStartElement() && reader.name() == QLatin1String("x"))
            texts << reader.attributes().value(QLatin1String("a")).toString() << reader.attributes().value(QLatin1String("b")).toString();
    }
    // A parse error also ends the loop, with texts cut short; stopping here reports the error
    // itself rather than a list mismatch.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(texts, QStringList({hostile, hostile, hostile}));
}

// The channel picks the list: channel 1 reads the web list, 2 and 8 the App Store list. The word
// then describes what the list and the application share.
TEST_F(TokenTest, DocumentArchitectureWordFollowsTheChannelList)
{
    struct ArchitectureCase {
        quint64 channel;
        QString webList;
        QString appStoreList;
        QString applicationArchitectures;
        QString word;
        QString values;
    };
    // In the first row the web list and the application share x86_64 and arm64, two types, so the
    // word is "UB"; in the second just arm64 is left and names itself. A list that is empty or
    // shares nothing, such as "ppc", leaves the application's own types in place. "arm64e" lets
    // arm64 through. An application without architectures gives "ARCHERROR" as the word but an
    // empty list of values.
    const QList<ArchitectureCase> cases = {
        {1, "i386 x86_64 arm64", "x86_64", "x86_64 arm64", "UB", "x86_64 arm64"},
        {1, "arm64", "x86_64", "x86_64 arm64", "arm64", "arm64"},
        {1, "ppc", "x86_64", "x86_64 arm64", "UB", "x86_64 arm64"},
        {1, "arm64e", "", "x86_64 arm64", "arm64", "arm64"},
        {2, "i386 x86_64 arm64", "arm64", "x86_64 arm64", "arm64", "arm64"},
        {2, "", "x86_64 arm64", "x86_64 arm64", "UB", "x86_64 arm64"},
        {2, "x86_64", "", "x86_64 arm64", "UB", "x86_64 arm64"},
        // Internal releases keep the App Store list, as the wrap does.
        {8, "i386 x86_64 arm64", "arm64", "x86_64 arm64", "arm64", "arm64"},
        {1, "i386 x86_64 arm64", "x86_64", "", "ARCHERROR", ""},
    };
    for (const ArchitectureCase& c : cases) {
        document->setChannel(c.channel);
        document->cleaning()->setAllowedArchitecturesWeb(c.webList);
        document->cleaning()->setAllowedArchitecturesAppStore(c.appStoreList);
        application->architectures = c.applicationArchitectures;
        const std::string label = QStringLiteral("%1 %2|%3 %4").arg(c.channel).arg(c.webList, c.appStoreList,
                                                                         c.applicationArchitectures).toStdString();
        EXPECT_EQ(replacer->replace("$(bundleArch)", {}), c.word) << label;
        EXPECT_EQ(replacer->architectureValues(), c.values) << label;
        // An architecture passed in wins over the list and the application alike: "i386" is
        // inserted although no application here contains it.
        EXPECT_EQ(replacer->replace("$(bundleArch)", "i386"), "i386") << label;
    }
}

TEST_F(TokenTest, WrappedModeReadsTheProcessedApplication)
{
    auto wrapped = std::make_shared<TokenApplication>();
    wrapped->appName = "Notes Pro";
    wrapped->plist = plistOf({{"TWKXPublisherName", "Wrapped & Co"},
                              {"LSMinimumSystemVersion", "12.0"},
                              {"CFBundleShortVersionString", "3.0"},
                              {"CFBundleVersion", "300"}});
    // The certificate supplies what the document's team supplies otherwise: the organization
    // becomes $(certDeveloperName) and the unit becomes the team ID. This issuer makes the channel
    // "Website".
    auto certificate = std::make_shared<StatusCertificate>();
    certificate->issuer = "Developer ID Certification Authority";
    certificate->organization = "Acme Inc";
    certificate->unit = "ABCDE12345";
    wrapped->certificate = certificate;

    dynamicTextReplacement wrappedReplacer;
    wrappedReplacer.currentDate = kx::DateTime::fromFields(2024, 1, 1);
    // The document stays attached as a fallback for values the wrapped application lacks, as the
    // $(bundleID) case shows.
    wrappedReplacer.setDocument(document);
    wrappedReplacer.wrappedApplication = wrapped;
    // The wrapped application has a publisher of its own, so this override must not appear in the
    // results.
    setOverride("TWKXPublisherName", "Document Publisher");
    expectAll(wrappedReplacer, {
        {"$(publisher) ${year}", "Wrapped & Co 2024"},
        {"$(teamID) $(certTeamID) $(certDeveloperName) $(channel)", "ABCDE12345 ABCDE12345 Acme Inc Website"},
        {"$(minOS) $(bundleName)", "12.0 Notes Pro"},
        // No identifier of its own: the document's application gives one.
        {"$(bundleID)", "com.acme.notes"},
        {"$(bundleVerString) ($(bundleVersion))", "3.0 (300)"},
        {"$(bundleArch)", "UB"},
    });
    EXPECT_EQ(wrappedReplacer.replace("$(bundleArch)", "arm64"), "arm64");
    EXPECT_EQ(wrappedReplacer.replaceWithXMLEncoding("$(publisher)"), "Wrapped &amp; Co");

    // With this issuer the channel depends on the signing status: 2 gives "App Store", 3 gives
    // "Internal", and the other two tried give "Unknown". Under the Developer ID issuer above, the
    // same default status of 2 gave "Website".
    certificate->issuer = "Apple Worldwide Developer Relations Certification Authority";
    const QList<std::pair<qint64, QString>> statuses = {{2, "App Store"}, {3, "Internal"}, {1, "Unknown"}, {0, "Unknown"}};
    for (const auto& [status, channel] : statuses) {
        certificate->status = status;
        EXPECT_EQ(wrappedReplacer.replace("$(channel)", {}), channel) << status;
    }

    // Two Intel types together read "Intel", Intel with arm64 reads "UB", and a single type reads
    // as itself. The document's allowed lists play no part here: architectureValues() returns the
    // wrapped application's list unchanged.
    const QList<std::pair<QString, QString>> words = {
        {"i386 x86_64", "Intel"}, {"x86_64 arm64", "UB"}, {"", "ARCHERROR"}, {"arm64", "arm64"}, {"x86_64", "x86_64"}};
    for (const auto& [architectures, word] : words) {
        wrapped->architectures = architectures;
        EXPECT_EQ(wrappedReplacer.replace("$(bundleArch)", {}), word) << architectures.toStdString();
        EXPECT_EQ(wrappedReplacer.architectureValues(), architectures);
    }

    // Unsigned, without an Info dictionary and without a document.
    wrapped->certificate = nullptr;
    // Without a dictionary the publisher token stays, but identifier, minimum system and build are
    // filled with empty text. The square brackets make those empty values visible and keep the
    // spaces from directly preceding a token, where a blank value would remove them.
    wrapped->plist = nullptr;
    dynamicTextReplacement bare;
    bare.wrappedApplication = wrapped;
    EXPECT_EQ(bare.replace("$(channel) $(teamID) $(certDeveloperName) $(publisher)", {}),
              "$(channel) $(teamID) $(certDeveloperName) $(publisher)");
    EXPECT_EQ(bare.replace("[$(bundleID)] [$(minOS)] [$(bundleVersion)]", {}), "[] [] []");
}

// Both year tokens read currentDate, not the clock at the time of the call. A replacement that
// runs past midnight on New Year's Eve therefore keeps the year it was given.
TEST_F(TokenTest, YearIsFixedWhenTheReplacerIsMade)
{
    dynamicTextReplacement made;
    made.setDocument(document);
    made.currentDate = kx::DateTime::fromFields(2025, 12, 31, 23, 59, 59);
    EXPECT_EQ(made.replace("$(dateYear) ${year}", {}), "2025 2025");
}

} // namespace
} // namespace kxtest
