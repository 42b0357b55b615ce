// Shared captions, the publisher caption and the converters between arrays of
// strings and one line of text.

#include "app/core/services/sharedStrings.h"

#include "platform/core/LocalizedText.h"
#include "platform/foundation/String.h"
#include "shared/bridge/Bundle.h"
#include "shared/kit/TemplateStrings.h"
#include "tests/support/GuiFixture.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace kxtest {
namespace {

// Checks caption getters against fixed English texts and a made-up German table, then the
// publisher placeholder and the conversion between one line of text and an array of strings. The
// current language, the translation tables and the main executable path outlive a test, so the
// fixture sets the language to English beforehand and clears all three afterwards. The caption
// rows are asked by explicit language, while the publisher caption is read in the current one,
// with the name taken from a staged Info.plist.
class SharedStringsTest : public GuiTest {
protected:
    // English is the current language here, whatever the machine's is.
    void SetUp() override
    {
        // The base set-up runs before the fixture's own steps and the base tear-down after them,
        // so language and path are set and cleared while the base fixture is in force.
        GuiTest::SetUp();
        kx::LocalizedText::setCurrentLanguage("en");
    }
    void TearDown() override
    {
        // Tables added by a test would otherwise still answer in the next one, such as the "de:"
        // texts of the caption test.
        kx::LocalizedText::removeAllTranslations();
        kx::LocalizedText::setCurrentLanguage({});
        Foundation::Bundle::setMainExecutablePath({});
        GuiTest::TearDown();
    }
    // A staged program whose Info.plist holds the given extra keys.
    void stageProgram(const QByteArray& keys)
    {
        // Stands for the running program's bundle: Info.plist in Contents and an executable path
        // in Contents/MacOS. The executable itself isn't made here.
        const QString bundle = QDir(m_sandbox.scratch()).filePath("Example.app");
        QDir().mkpath(bundle + "/Contents/MacOS");
        QFile plist(bundle + "/Contents/Info.plist");
        // A fatal assertion returns from this function, not from the calling test, and needs the
        // function to be void.
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        // The extra keys go into the dict as ready-made XML, so a caller passes whole key and
        // value elements. An empty argument leaves just the identifier.
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                    "<key>CFBundleIdentifier</key><string>com.example.app</string>\n" + keys + "</dict></plist>\n");
        // Closing flushes the text, so the whole plist is on disk before the bundle path is set.
        plist.close();
        // The publisher test stages two programs at this same path and expects the second plist to
        // be in force after the call.
        Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Example");
    }
};

// Goes over one table twice: the first pass builds the German texts, the second asks each getter
// in three languages. A getter that looked up another row's key would fail the German check even
// with the right English text.
TEST_F(SharedStringsTest, CaptionsHaveTheirKeysAndEnglishTexts)
{
    // std::function keeps no default argument, so the calls below pass the language explicitly,
    // with {} where none is named.
    struct Row {
        std::function<QString(const QString&)> getter;
        const char* key;
        QString english;
    };
    const std::vector<Row> rows = {
        {sharedStrings::kDateTime, "sharedStrings.kDateTime", "<date> at <time>"},
        {sharedStrings::kCaptionHelp, "sharedStrings.kCaptionHelp", "Help..."},
        {sharedStrings::kCaptionShowInFinder, "sharedStrings.kCaptionShowInFinder", "Show In Finder"},
        {sharedStrings::kCaptionRemove, "sharedStrings.kCaptionRemove", "Remove"},
        {sharedStrings::kCaptionModified, "sharedStrings.kCaptionModified", "Modified"},
        {sharedStrings::kCaptionSize, "sharedStrings.kCaptionSize", "Size"},
        {sharedStrings::kCaptionShowLog, "sharedStrings.kCaptionShowLog", "Show Log"},
        {sharedStrings::kCaptionNotarize, "sharedStrings.kCaptionNotarize", "Notarize"},
        {sharedStrings::kCaptionMoveToTrash, "sharedStrings.kCaptionMoveToTrash", "Move to Trash"},
        {sharedStrings::kCaptionCancel, "sharedStrings.kCaptionCancel", "Cancel"},
        {sharedStrings::kCaptionTrash, "sharedStrings.kCaptionTrash", "Trash"},
        {sharedStrings::kCaptionDoNotCodeSign, "sharedStrings.kCaptionDoNotCodeSign", "Do not code sign"},
        {sharedStrings::kCaptionDoNotChange, "sharedStrings.kCaptionDoNotChange", "Do not change"},
        {sharedStrings::kCaptionMainEntitlements, "sharedStrings.kCaptionMainEntitlements", "Main Entitlements"},
        {sharedStrings::kCaptionContainedWithTheDocument, "sharedStrings.kCaptionContainedWithTheDocument",
         "(Contained with the document)"},
        {sharedStrings::kCaptionAreYouSureYouWantToMoveToTrash, "sharedStrings.kCaptionAreYouSureYouWantToMoveToTrash",
         "Are you sure you want to move \"<name/>\" to the Trash?"},
        {sharedStrings::kPrivacyHelpTag, "sharedStrings.kPrivacyHelpTag",
         QString::fromUtf8("Apple provides some examples of how to write a good privacy usage description.\n\n"
                           "\xE2\x9C\x85 \"The App adds delivery dates to your calendar\".\n"
                           "\xE2\x9D\x8C \"Access to your calendar is needed for better experience.\"\n"
                           "\xE2\x9D\x8C \"Allow access to your calendar.\"")},
        {templateStrings::mCaptionContactPublisher, "templateStrings.mCaptionContactPublisher", "Contact <publisher>"},
        {templateStrings::kPrefsUIDisableWallpaperTintingLabel, "templateStrings.kPrefsUIDisableWallpaperTintingLabel",
         "Disable \"Wallpaper Tinting\" for active window"},
        {templateStrings::kPrefsUIUseFullColorIconsLabel, "templateStrings.kPrefsUIUseFullColorIconsLabel",
         "Use full color icons"},
        {templateStrings::kPrefsUIUseFullColorIconsHelpTag, "templateStrings.kPrefsUIUseFullColorIconsHelpTag",
         "Uses Full Color Icons on certain Mac OS versions for the toolbar and sidebar"},
        {templateStrings::kPrefsUIDisableWallpaperTintingHelpTag,
         "templateStrings.kPrefsUIDisableWallpaperTintingHelpTag",
         "Makes the active window opaque in macOS Big Sur, Catalina and Mojave when Wallpaper Tinting is enabled in "
         "the System Preferences."},
        {templateStrings::kPrefsUIDisableAnimationHelpTag, "templateStrings.kPrefsUIDisableAnimationHelpTag",
         "Animation is disabled in the System Preferences, Accessibility -> Display -> Reduce motion."},
        {templateStrings::kCaptionClose, "templateStrings.kCaptionClose", "Close"},
        {templateStrings::kCaptionContactTarnwell, "templateStrings.kCaptionContactTarnwell", "Contact Tarnwell..."},
        {templateStrings::kCaptionContinue, "templateStrings.kCaptionContinue", "Continue"},
    };
    // The German text is made from the key, so it can't equal the English one: kCaptionHelp gives
    // "de:sharedStrings.kCaptionHelp" against "Help...".
    QHash<QString, QString> german;
    for (const Row& row : rows)
        german.insert(QString::fromLatin1(row.key), QStringLiteral("de:") + QLatin1String(row.key));
    // Adding the table leaves the current language at "en", so the check with no language named
    // still expects English.
    kx::LocalizedText::addTranslations("de", german);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.getter({}), row.english);
        EXPECT_EQ(row.getter("fr"), row.english);   // no table: English
        EXPECT_EQ(row.getter("de"), QStringLiteral("de:") + QLatin1String(row.key));
    }
    // The first paragraph ends in two newlines and the next two lines in one each, which makes
    // four; the last line has none.
    EXPECT_EQ(sharedStrings::kPrivacyHelpTag().count('\n'), 4);
    EXPECT_FALSE(sharedStrings::kPrivacyHelpTag().endsWith('\n'));
}

TEST_F(SharedStringsTest, ContactPublisherFillsInThePublisher)
{
    stageProgram("<key>TWKXPublisherName</key><string>Example Ltd</string>\n");
    EXPECT_EQ(templateStrings::kCaptionContactPublisher(), "Contact Example Ltd");

    // The template's translation; the first placeholder in any letter case.
    kx::LocalizedText::addTranslations("de", {{"templateStrings.mCaptionContactPublisher", "<PUBLISHER> (<publisher>) kontaktieren"}});
    kx::LocalizedText::setCurrentLanguage("de");
    // One replacement is made: <PUBLISHER> turns into "Example Ltd" and the <publisher> after it
    // stays as literal text.
    EXPECT_EQ(templateStrings::kCaptionContactPublisher(), "Example Ltd (<publisher>) kontaktieren");
    // The last expectation is on the English template again.
    kx::LocalizedText::setCurrentLanguage("en");

    // Without the publisher key the placeholder is replaced by nothing, and the blank after
    // "Contact" remains.
    stageProgram({});
    EXPECT_EQ(templateStrings::kCaptionContactPublisher(), "Contact ");
}

// Reads the elements as their text. The static_cast takes it as given that they are strings, so
// pass no array of other objects.
QStringList stringsOf(const kx::ns::Ref<kx::ns::Array>& array)
{
    QStringList strings;
    for (const kx::ns::Ref<kx::ns::Object>& object : array->objects())
        strings << static_cast<const kx::ns::String*>(object.get())->value();
    return strings;
}

// Splitting picks one delimiter for the whole text instead of cutting at each kind: "a b, c; d" is
// cut at the semicolon into "a b, c" and "d".
TEST_F(SharedStringsTest, ArraysAndDelimitedText)
{
    struct Row {
        QString text;
        QStringList items;
    };
    // Empty pieces are kept: "one;" gives two items, "a;;b" three, and the empty text one empty
    // item, not an empty array. The blank after a semicolon or comma doesn't reach the item.
    const std::vector<Row> rows = {
        {"com.example.one; com.example.two", {"com.example.one", "com.example.two"}},
        {"com.example.one\tcom.example.two", {"com.example.one", "com.example.two"}},
        {"one, two three", {"one", "two three"}},      // a comma before a blank
        {"a b, c; d", {"a b, c", "d"}},                 // a semicolon before all
        {"one two", {"one", "two"}},
        {"one;", {"one", ""}},
        {"a;;b", {"a", "", "b"}},
        {"single", {"single"}},
        {"", {""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const kx::ns::Ref<kx::ns::Array> array = sharedStrings::NSArrayFromDelimeteredString(row.text);
        EXPECT_EQ(stringsOf(array), row.items);
        // A new mutable array.
        array->addObject(kx::ns::String::make("more"));
    }

    // Joining and splitting undo each other for these two names. The empty array joins to empty
    // text, which splits into one empty item, so it doesn't survive the round trip.
    const kx::ns::Ref<kx::ns::Array> schemes =
        kx::ns::Array::make({kx::ns::String::make("kx4"), kx::ns::String::make("kestrix")});
    EXPECT_EQ(sharedStrings::NSArrayToDelimeteredString(schemes.get(), "; "), "kx4; kestrix");
    EXPECT_EQ(stringsOf(sharedStrings::NSArrayFromDelimeteredString("kx4; kestrix")), QStringList({"kx4", "kestrix"}));
    EXPECT_EQ(sharedStrings::NSArrayToDelimeteredString(kx::ns::Array::make().get(), "; "), "");
}

} // namespace
} // namespace kxtest
