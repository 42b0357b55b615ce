/*
 * Covers two small text services: lookup of translated strings and the system log. Lookup tries
 * the full language, then its base, then the English text built into the constant. Language,
 * translations and log sink are shared by the whole program, so each test puts them back at its
 * end.
 */
#include "platform/core/LocalizedText.h"
#include "platform/core/SystemLog.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

constexpr LocalizedText kTypeFolder("Scanner.kTypeFolder", "Folder");
constexpr LocalizedText kCaption("Scanner.kCaptionShouldBe", "Should be in <place/>");

TEST(LocalizedTextTest, TranslationsWithEnglishFallback)
{
    LocalizedText::setCurrentLanguage("de_DE");
    // With no translations added yet, German falls through to the built-in English.
    EXPECT_EQ(kTypeFolder(), "Folder");
    LocalizedText::addTranslations("de", {{"Scanner.kTypeFolder", "Ordner"}});
    LocalizedText::addTranslations("de_AT", {{"Scanner.kTypeFolder", "Verzeichnis"}});
    // Only "de" and "de_AT" have entries, so the current "de_DE" drops its region and finds
    // "Ordner".
    EXPECT_EQ(kTypeFolder(), "Ordner") << "a regional language falls back to its base";
    EXPECT_EQ(kTypeFolder("de_AT"), "Verzeichnis");
    EXPECT_EQ(kTypeFolder("de-CH"), "Ordner") << "written with a hyphen too";
    EXPECT_EQ(kTypeFolder("fr"), "Folder");
    EXPECT_EQ(kCaption(), "Should be in <place/>");
    EXPECT_EQ(kCaption.key(), "Scanner.kCaptionShouldBe");
    LocalizedText::removeAllTranslations();
    EXPECT_EQ(kTypeFolder(), "Folder");
    LocalizedText::setCurrentLanguage({});
}

TEST(SystemLogTest, TextIsWrittenAsGiven)
{
    QStringList lines;
    SystemLog::setSink([&](const QString& line) { lines.append(line); });
    // The % signs must come through untouched, which fails if the text is ever used as a format
    // string.
    SystemLog::write("App.writeToLog unable to write the log %s %n");
    SystemLog::setSink({});
    EXPECT_EQ(lines, QStringList{"App.writeToLog unable to write the log %s %n"});

    // Without a sink the line goes to standard error, never standard output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SystemLog::write("to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("to stderr\n"), std::string::npos);
}

} // namespace
} // namespace kx
