// The version pair behind the version tokens, in every format, and the
// custom templates.

#include "tests/shared/document/TokenDoubles.h"

namespace kxtest {
namespace {

// Each row sets format, channel, stage switch and source, then asks for the pair once. The build
// number reads as five fields: three version numbers, a stage and a running number, so
// "2.1.0.1.45" is version 2.1.0, stage 1, number 45.
TEST_F(TokenTest, VersionStringsInEveryFormat)
{
    struct VersionCase {
        qint64 format;
        quint64 channel;
        bool stage;
        bool hasApplication;
        QString shortIn;
        QString buildIn;
        QString shortOut;
        QString buildOut;
    };
    // Format 0 passes both texts through on channel 1; on the others the build is cut or padded to
    // three numbers, "1.5" giving "1.5.0". Format 2 on channels 1 and 2 takes the fifth field as
    // the build, "0" if missing, and drops a third number of 0 from the short version. Stages 0, 1
    // and 2 read Development, Alpha and Beta, except on channel 2, which shows no stage. Without
    // an application the numbers come from 1.0.0.2.300.
    const QList<VersionCase> cases = {
        {0, 1, false, true, "2.1", "2.1.3.2.45", "2.1", "2.1.3.2.45"},
        {0, 2, false, true, "2.1", "2.1.3.2.45", "2.1", "2.1.3"},
        {0, 2, true, true, "", "2.1.3.2.45", "2.1.3", "2.1.3"},
        {0, 8, true, true, "", "2.1.3.2.45", "2.1.3 Beta", "2.1.3"},
        {0, 2, false, true, "1.5 Beta", "1.5", "1.5", "1.5.0"},
        {2, 1, true, true, "2.1", "2.1.0.1.45", "2.1 Alpha", "45"},
        {2, 1, false, true, "2.1", "2.1.0.1.45", "2.1", "45"},
        {2, 2, true, true, "2.1", "2.1.0.1.45", "2.1", "45"},
        {2, 1, true, true, "2.1", "2.1", "2.1 Development", "0"},
        {0, 2, false, false, "", "", "1.0", "1.0.0"},
        {2, 1, true, false, "", "", "1.0 Beta", "300"},
        {0, 1, false, false, "", "", "", "1.0.0.2.300"},
        // Values outside the rule: the format 0 rule on every channel, text
        // fields counting as 0, fractions cut, stages without a word.
        {7, 1, true, true, "", "4.x.2.5.9", "4.0.2", "4.0.2"},
        {2, 8, true, true, "", "3.9.1.2", "3.9.1 Beta", "0"},
        {0, 8, false, true, "  ", "1.2", "1.2", "1.2.0"},
        {1, 1, false, true, "ignored", "1.4.0.2.17", "1.4.0", "1.4.0"},
    };
    for (const VersionCase& c : cases) {
        document->versionNumberFormat = c.format;
        document->setChannel(c.channel);
        document->versionNumberIncludeStage = c.stage;
        application->plist = plistOf({{"CFBundleShortVersionString", c.shortIn}, {"CFBundleVersion", c.buildIn}});
        // Set again for every row, so that a row without an application does not leave the next
        // one without its source.
        document->sourceApp = c.hasApplication ? application : nullptr;
        const auto [shortVersion, build] = replacer->versionStrings();
        const std::string label =
            QStringLiteral("format %1 channel %2 build %3").arg(c.format).arg(c.channel).arg(c.buildIn).toStdString();
        EXPECT_EQ(shortVersion, c.shortOut) << label;
        EXPECT_EQ(build, c.buildOut) << label;
    }
}

TEST_F(TokenTest, OverridesWinAndTheAppStoreLosesStageWords)
{
    document->versionNumberFormat = 2;
    document->setChannel(1);
    setOverride("CFBundleVersion", "777");
    // Just the build is overridden. The short version still follows format 2 and comes from the
    // application's build "2.1.3.2.45", not from its short version "2.1".
    EXPECT_EQ(replacer->versionStrings(), std::make_pair(QString("2.1.3"), QString("777")));

    document->setChannel(2);
    // On channel 2 stage words are cut out of an override too, without regard to case, and spaces
    // left at the ends are trimmed. The match is on letters and not on whole words: "1.0 Betamax"
    // loses "Beta" and keeps " max".
    const QList<std::pair<QString, QString>> words = {
        {"2.0 Beta", "2.0"}, {"1.0 Betamax", "1.0 max"}, {"beta 3 ALPHA", "3"}, {"Development Build 4", "Build 4"}};
    for (const auto& [shortIn, shortOut] : words) {
        setOverride("CFBundleShortVersionString", shortIn);
        EXPECT_EQ(replacer->versionStrings().first, shortOut) << shortIn.toStdString();
    }
    setOverride("CFBundleShortVersionString", "1.0 Beta");
    EXPECT_EQ(replacer->replace("$(bundleName) $(bundleVerString) ($(bundleVersion))", {}), "Notes 1.0 (777)");
}

// $1 to $5 stand for the fields of the version; "$4w" or "$4W" writes the stage as a word, and "!"
// after a field drops it with the dot before it when it is 0 or missing.
TEST_F(TokenTest, CustomTemplates)
{
    struct TemplateCase {
        QString version;
        QString shortTemplate;
        QString buildTemplate;
        QString shortOut;
        QString buildOut;
    };
    // For "1.4.0.2.17" the template "$1.$2.$3!" gives "1.4", for "1.4.2.2.17" it gives "1.4.2".
    // Without "!" a missing field is merely empty, so "5" becomes "5..". A stage without a word,
    // such as 3, disappears along with the space before it. Each placeholder is filled once, hence
    // "7-$1", and $6 is no placeholder. An empty build template repeats the short result, and two
    // empty ones return the version itself.
    const QList<TemplateCase> cases = {
        {"1.4.0.2.17", "$1.$2.$3!", "$5", "1.4", "17"},
        {"1.4.2.2.17", "$1.$2.$3!", "$5", "1.4.2", "17"},
        {"3.0.1.1.212", "$1.$2 $4w", "$1.$2.$3.$5", "3.0 Alpha", "3.0.1.212"},
        {"3.0.1.3.212", "$1.$2 $4w", "$1.$2.$3.$5", "3.0", "3.0.1.212"},
        {"3.0.1.2.212", "$1.$2 $4W", "$1", "3.0 Beta", "3"},
        {"5", "$1.$2.$3", "$1.$2.$3", "5..", "5.."},
        {"5", "$1.$2!.$3!", "$1", "5", "5"},
        {"7.2", "$1-$1", "", "7-$1", "7-$1"},
        {"7.2", "", "", "7.2", "7.2"},
        {"1.2.3", "Version $1 build $3", "$1$2$3", "Version 1 build 3", "123"},
        {"1.2.3.4.5.6", "$1 $4w$6", "$5.$6", "1$6", "5.$6"},
    };
    for (const TemplateCase& c : cases) {
        // Both outputs start with a marker text, so a template path that failed to write one of
        // them would show up.
        QString shortVersion = "unchanged";
        QString build = "unchanged";
        dynamicTextReplacement::formatVersionNumberViaCustomTemplate(c.version, c.shortTemplate, c.buildTemplate,
                                                                     shortVersion, build);
        EXPECT_EQ(shortVersion, c.shortOut) << c.version.toStdString() << " " << c.shortTemplate.toStdString();
        EXPECT_EQ(build, c.buildOut) << c.version.toStdString() << " " << c.buildTemplate.toStdString();
    }

    // Formats 1 and 3 use the templates on the application's build.
    document->versionNumberCustomFormat = {"$1.$2 $4w", "$5"};
    // The short version "9.9" must not appear in the result: both texts are built from the build
    // number, where stage 1 gives "Alpha" and the fifth field gives "212".
    application->plist = plistOf({{"CFBundleShortVersionString", "9.9"}, {"CFBundleVersion", "3.0.1.1.212"}});
    for (const qint64 format : {1, 3}) {
        document->versionNumberFormat = format;
        EXPECT_EQ(replacer->versionStrings(), std::make_pair(QString("3.0 Alpha"), QString("212")));
    }
}

} // namespace
} // namespace kxtest
