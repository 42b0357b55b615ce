// Colours, fonts and appearance: the colour messages chosen once per run by
// the emulated system, the destructive red, colours kept as keyed archives
// (read and written by python3's plistlib as the outside reader), malformed
// data, a label's text in a colour with its font, alignment and underline,
// system font names, vibrancy and dark appearances.
#include "app/core/appkit/AppKitModule.h"
#include "tests/app/core/appkit/AppKitTestBridge.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NSAttributedString.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/appkit/NSParagraphStyle.h"
#include "tests/support/Plistlib.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include <gtest/gtest.h>

using namespace appkitbridgetest;
using kx::ui::appkit::NSColor;

namespace {

// The tests ask the AppKit bridge for colours, archives, fonts and appearances under an emulated
// system version, and compare the answers with the theme, with plistlib's view of the bytes or
// with what a native label shows. setSystem() makes the bridge choose its messages afresh, while
// changing only the sandbox's version leaves earlier choices in force. The archive tests pass an
// error text along with each call, and that text has to stay as it was on success. The free
// helpers turn framework objects and files into plain values that can be compared.
class AppKitColoursTest : public BridgeTest {};

// The fourth component of the result measures transparency and not opacity: an opaque colour gives
// 0, and an alpha of 0.4 gives 152.
kx::Color frameworkColor(kx::ns::Object* color)
{
    return Tarnkit::radoColorFromNSColor(color);
}

QList<kx::Color> listColors(kx::ns::Object* list)
{
    QList<kx::Color> colors;
    // A null pointer or an object that is no array leaves the list empty, which the size check in
    // the caller then reports.
    if (auto* array = dynamic_cast<kx::ns::Array*>(list))
        for (std::uint64_t i = 0; i < array->count(); ++i)
            colors << frameworkColor(array->objectAtIndex(i).get());
    return colors;
}

QList<kx::Color> themeList(const char* name)
{
    return kx::ui::Theme::instance().colors(QLatin1String(name));
}

kx::ns::Ref<kx::ns::Object> dataOf(const QByteArray& bytes)
{
    // Callers pass .get() of this temporary straight into a call. The Ref lives until that full
    // expression ends, so the data outlasts the call but must not be kept by pointer beyond it.
    return kx::ns::Ref<kx::ns::Object>(kx::ns::Data::make(bytes));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened looks just like an empty one, so both users first assert that
    // plistlib wrote the files.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(AppKitColoursTest, ColourMessagesFallBackOnOlderSystemsAndStayChosenForTheRun)
{
    // The first three names are single system colours looked up with systemColor(); the last is a
    // list of row colours looked up in the theme.
    struct Row {
        const char* version;
        const char* accent;
        const char* selected;
        const char* unemphasized;
        const char* rows;
    };
    // The change falls between 10.13 and 10.14. The later rows repeat the newer names to show that
    // nothing switches again up to 11.0.
    const Row rows[] = {
        {"10.13", "selectedMenuItemColor", "alternateSelectedControlColor", "secondarySelectedControlColor", "controlAlternatingRowBackgroundColors"},
        {"10.14", "controlAccentColor", "selectedContentBackgroundColor", "unemphasizedSelectedContentBackgroundColor", "alternatingContentBackgroundColors"},
        {"10.15", "controlAccentColor", "selectedContentBackgroundColor", "unemphasizedSelectedContentBackgroundColor", "alternatingContentBackgroundColors"},
        {"11.0", "controlAccentColor", "selectedContentBackgroundColor", "unemphasizedSelectedContentBackgroundColor", "alternatingContentBackgroundColors"},
    };
    for (const Row& row : rows) {
        // Needed for each row, since a message once chosen is kept and the 10.13 names would
        // otherwise be used for the rows after it.
        setSystem(QLatin1String(row.version));
        EXPECT_EQ(AppKit::NSColor_controlAccentColor(), systemColor(QLatin1String(row.accent))) << row.version;
        EXPECT_EQ(AppKit::NSColor_selectedContentBackgroundColor(), systemColor(QLatin1String(row.selected))) << row.version;
        EXPECT_EQ(AppKit::NSColor_unemphasizedSelectedContentBackgroundColor(), systemColor(QLatin1String(row.unemphasized))) << row.version;
        // The whole list; callers take elements 0 and 1.
        const QList<kx::Color> list = listColors(AppKit::NSColor_alternatingContentBackgroundColors());
        ASSERT_GE(list.size(), 2) << row.version;
        EXPECT_EQ(list, themeList(row.rows)) << row.version;
        // Both appearance messages answer the drawing appearance.
        EXPECT_EQ(AppKit::NSAppearance_current(), kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSAppearanceClass(), "currentAppearance")));
    }

    // Chosen on 10.13, kept when the same run later asks on a newer system.
    setSystem(QStringLiteral("10.13"));
    ASSERT_EQ(AppKit::NSColor_controlAccentColor(), systemColor(QStringLiteral("selectedMenuItemColor")));
    // Only the sandbox's version changes here. Calling setSystem() instead would let the bridge
    // choose again and defeat the check that follows.
    m_sandbox.setMacOSVersion(QStringLiteral("11.0"));
    EXPECT_EQ(AppKit::NSColor_controlAccentColor(), systemColor(QStringLiteral("selectedMenuItemColor")));
}

TEST_F(AppKitColoursTest, TheDestructiveRedIsLighterFromBigSurOn)
{
    setSystem(QStringLiteral("11.0"));
    EXPECT_EQ(frameworkColor(AppKit::NSColor_destructiveLabelDarkVariant()), (kx::Color{255, 140, 129, 0}));
    setSystem(QStringLiteral("10.15"));
    // Before 11.0 the answer is the system's own red object, so it is compared as an object; on
    // 11.0 it is a lighter colour, compared by its components.
    EXPECT_EQ(AppKit::NSColor_destructiveLabelDarkVariant(), systemColor(QStringLiteral("systemRedColor")));
}

TEST_F(AppKitColoursTest, ColourDataIsAKeyedArchiveThatPlistlibReadsAndWrites)
{
    // The components are short decimals, so the text expected in the archive further down can be
    // written out exactly.
    const kx::ns::Ref<NSColor> brown = NSColor::rgb(0.5, 0.25, 0.2);
    const kx::ns::Ref<NSColor> halfBlue = NSColor::rgb(0, 0, 1, 0.5);
    // A marker text: the same variable goes through all the writes and reads of this test, and any
    // call that touched it would show.
    QString error = QStringLiteral("untouched");
    const kx::ns::Ref<kx::ns::Object> brownData = AppKit::NSColor_data(brown.get(), error);
    const kx::ns::Ref<kx::ns::Object> blueData = AppKit::NSColor_data(halfBlue.get(), error);
    ASSERT_TRUE(brownData && blueData);
    EXPECT_EQ(error, QStringLiteral("untouched"));

    // JSON has neither UIDs nor byte strings, so the reader gives both as their Python text, such
    // as UID(1) or b'...'.
    const QJsonObject archive = kxtest::plistlib::readBytes(static_cast<kx::ns::Data*>(brownData.get())->bytes()).toObject();
    EXPECT_EQ(archive.value("$archiver").toString(), QStringLiteral("NSKeyedArchiver"));
    EXPECT_EQ(archive.value("$version").toInt(), 100000);
    EXPECT_EQ(archive.value("$top").toObject().value("root").toString(), QStringLiteral("UID(1)"));
    const QJsonArray objects = archive.value("$objects").toArray();
    // Three entries: the null marker at 0, the colour at 1, where the root UID points, and the
    // class record at 2, where the colour's $class points.
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[0].toString(), QStringLiteral("$null"));
    EXPECT_EQ(objects[1].toObject().value("NSColorSpace").toInt(), 2);
    // The components are text ending in a zero byte. Because the reader gives Python's printed
    // form, the expected string holds a backslash and x00 as characters, not a real zero byte.
    EXPECT_EQ(objects[1].toObject().value("NSRGB").toString(), QStringLiteral("b'0.5 0.25 0.2\\x00'"));
    EXPECT_EQ(objects[1].toObject().value("$class").toString(), QStringLiteral("UID(2)"));
    EXPECT_EQ(objects[2].toObject().value("$classname").toString(), QStringLiteral("NSColor"));
    EXPECT_EQ(objects[2].toObject().value("$classes").toArray(), (QJsonArray{"NSColor", "NSObject"}));
    const QJsonObject blue = kxtest::plistlib::readBytes(static_cast<kx::ns::Data*>(blueData.get())->bytes()).toObject();
    // Half alpha adds a fourth number; the opaque brown above is written with three.
    EXPECT_EQ(blue.value("$objects").toArray()[1].toObject().value("NSRGB").toString(), QStringLiteral("b'0 0 1 0.5\\x00'"));

    // Back again, equal.
    for (const auto& [data, color] : {std::pair{brownData, brown}, std::pair{blueData, halfBlue}}) {
        const kx::ns::Ref<kx::ns::Object> back = AppKit::NSColor_withNSData(data.get(), error);
        ASSERT_TRUE(back);
        // Reading builds a new object, so it is compared by value and not by pointer.
        EXPECT_TRUE(back->isEqual(color.get()));
    }

    // An archive plistlib writes (calibrated RGB, and white) reads here.
    const QString rgbPath = m_sandbox.path(QStringLiteral("rgb.plist"));
    const QString whitePath = m_sandbox.path(QStringLiteral("white.plist"));
    // Builds a Python expression, not a property list: plistlib evaluates the UID calls and the
    // byte strings. The argument fills in the colour's own entries, with the class reference added
    // after them.
    const auto archived = [](const QString& values) {
        return QStringLiteral("{'$version': 100000, '$archiver': 'NSKeyedArchiver', '$top': {'root': plistlib.UID(1)}, "
                              "'$objects': ['$null', {%1, '$class': plistlib.UID(2)}, "
                              "{'$classname': 'NSColor', '$classes': ['NSColor', 'NSObject']}]}").arg(values);
    };
    ASSERT_TRUE(kxtest::plistlib::write({
        {rgbPath, archived(QStringLiteral("'NSColorSpace': 1, 'NSRGB': b'1 0.5 0\\x00'")), kxtest::plistlib::Format::Binary},
        {whitePath, archived(QStringLiteral("'NSColorSpace': 3, 'NSWhite': b'0.2 0.4\\x00'")), kxtest::plistlib::Format::Binary},
    }));
    const kx::ns::Ref<kx::ns::Object> orange = AppKit::NSColor_withNSData(dataOf(readAll(rgbPath)).get(), error);
    ASSERT_TRUE(orange);
    // The middle component is 0.5 × 255 = 127.5, cut to 127. No fourth number was archived, so the
    // colour is opaque and the last value is 0.
    EXPECT_EQ(frameworkColor(orange.get()), (kx::Color{255, 127, 0, 0}));
    const kx::ns::Ref<kx::ns::Object> grey = AppKit::NSColor_withNSData(dataOf(readAll(whitePath)).get(), error);
    ASSERT_TRUE(grey);
    // 255 − 0.4 × 255 is a hair under 153, and the conversion cuts the fraction.
    EXPECT_EQ(frameworkColor(grey.get()), (kx::Color{51, 51, 51, 152}));
    EXPECT_EQ(error, QStringLiteral("untouched"));
}

TEST_F(AppKitColoursTest, MalformedOrUnarchivableDataGivesNilAndAReason)
{
    // Valid archives of the wrong content, made by plistlib.
    const QString notAnArchive = m_sandbox.path(QStringLiteral("plain.plist"));
    const QString badNumbers = m_sandbox.path(QStringLiteral("bad.plist"));
    const QString aString = m_sandbox.path(QStringLiteral("string.plist"));
    const QString danglingRoot = m_sandbox.path(QStringLiteral("dangling.plist"));
    // Takes the class name as well, so the same frame can hold a string where a colour is
    // expected. Both arguments go into one arg() call, which replaces %1 and %2 in a single pass
    // and does not search the inserted text for markers.
    const auto archived = [](const QString& values, const QString& className) {
        return QStringLiteral("{'$version': 100000, '$archiver': 'NSKeyedArchiver', '$top': {'root': plistlib.UID(1)}, "
                              "'$objects': ['$null', {%1, '$class': plistlib.UID(2)}, "
                              "{'$classname': '%2', '$classes': ['%2', 'NSObject']}]}").arg(values, className);
    };
    // The dangling archive has a root UID of 9 but only one entry in $objects, at index 0, so the
    // root points past the end.
    ASSERT_TRUE(kxtest::plistlib::write({
        {notAnArchive, QStringLiteral("{'red': 1.0}"), kxtest::plistlib::Format::Binary},
        {badNumbers, archived(QStringLiteral("'NSColorSpace': 2, 'NSRGB': b'one two three\\x00'"), QStringLiteral("NSColor")), kxtest::plistlib::Format::Binary},
        {aString, archived(QStringLiteral("'NS.string': 'red'"), QStringLiteral("NSString")), kxtest::plistlib::Format::Binary},
        {danglingRoot, QStringLiteral("{'$version': 100000, '$archiver': 'NSKeyedArchiver', '$top': {'root': plistlib.UID(9)}, '$objects': ['$null']}"),
         kxtest::plistlib::Format::Binary},
    }));
    // Bytes that cannot be decoded, a property list without the archive keys, bad components and a
    // bad root all give the general format message. Only a well-formed archive of another class
    // gets a message that names the class.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"not a property list", QByteArray("bplist00 this is not"), "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
        {"empty", QByteArray(), "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
        {"a plain property list", readAll(notAnArchive), "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
        {"components that are no numbers", readAll(badNumbers), "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
        {"a root object out of range", readAll(danglingRoot), "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
        {"another class", readAll(aString), "value for key 'root' was of unexpected class 'NSString'"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so that the reason from one case cannot make the next one
        // pass.
        QString error;
        EXPECT_FALSE(AppKit::NSColor_withNSData(dataOf(c.bytes).get(), error)) << c.what;
        // Only the beginning is compared, so the message may go on after the reason given in the
        // table.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
    }

    // A nil colour: nil, and the text left as it was.
    QString error = QStringLiteral("kept");
    // A nil colour gives nil without a reason, so a caller has to test the result and cannot rely
    // on the text alone.
    EXPECT_FALSE(AppKit::NSColor_data(nullptr, error));
    EXPECT_EQ(error, QStringLiteral("kept"));
    // A pattern colour has no archive here.
    QImage tile(2, 2, QImage::Format_ARGB32);
    // QImage leaves its pixels uninitialised, so the tile is filled before it becomes a pattern.
    tile.fill(Qt::red);
    EXPECT_FALSE(AppKit::NSColor_data(NSColor::pattern(tile).get(), error));
    EXPECT_EQ(error, QStringLiteral("The data couldn\u2019t be written because it isn\u2019t in the correct format."));

    // Before 10.13 neither keyed message exists and the old archivers are absent.
    setSystem(QStringLiteral("10.12"));
    // The pattern colour has just overwritten the text, so the marker is set again before the
    // 10.12 check.
    error = QStringLiteral("kept");
    EXPECT_FALSE(AppKit::NSColor_data(NSColor::rgb(1, 0, 0).get(), error));
    EXPECT_EQ(error, QStringLiteral("kept"));
}

TEST_F(AppKitColoursTest, ALabelsTextTakesTheColourAndKeepsItsFontAlignmentAndUnderline)
{
    auto window = std::make_shared<kx::ui::Window>();
    window->setBounds(100, 100, 420, 200);
    auto* label = window->addControl(std::make_unique<kx::ui::Label>());
    label->setFrame(20, 20, 380, 24);
    // A doubled ampersand is the label's way of writing a literal one; the checks below expect the
    // single character on screen and in the attributed string.
    label->setText(QStringLiteral("Signed && sealed"));
    window->Show();
    QApplication::processEvents();

    // attributes is the number of entries expected in the attributed string: font and colour in
    // every row, one more with a paragraph style and one more with an underline. The last row has
    // both and reaches 4.
    struct Row {
        const char* what;
        QString fontName;
        double size;
        bool bold;
        int align;
        bool underline;
        QString expectedFont;
        double expectedSize;
        int attributes;
        int paragraphAlignment; // -1: no paragraph style
    };
    const QString family = QLatin1String(kx::ui::Theme::kFontFamily);
    // Size 0 takes the named font's default, 11 for SmallSystem and 13 for System. An unknown font
    // falls back to the theme's family but keeps its size of 15 and its bold. Alignment 1 needs no
    // paragraph style, while 0, 2 and 3 become 4, 2 and 1.
    const Row rows[] = {
        {"small system, bold, size 0, left", QStringLiteral("SmallSystem"), 0, true, 1, false, family + "-Bold", 11, 2, -1},
        {"system, size 0, default alignment", QStringLiteral("System"), 0, false, 0, false, family + "-Regular", 13, 3, 4},
        {"a font that is not installed", QStringLiteral("No Such Font"), 15, true, 3, false, family + "-Bold", 15, 3, 1},
        {"an installed family", family, 12, false, 2, true, family, 12, 4, 2},
    };
    const kx::ns::Object* secondary = systemColor(QStringLiteral("secondaryLabelColor"));
    for (const Row& row : rows) {
        // One label serves all rows, so each property is set every time; a value left out would
        // carry over from the row before.
        label->setFontName(row.fontName);
        label->setFontSize(row.size);
        label->setBold(row.bold);
        label->setTextAlign(row.align);
        label->setUnderline(row.underline);
        // Comes last because the attributed string is expected to carry the font, alignment and
        // underline set just above. The cast is needed only because the function takes a non-const
        // object.
        AppKit::setTextNSColor(*label, const_cast<kx::ns::Object*>(secondary));
        auto* shown = dynamic_cast<kx::ui::appkit::NSAttributedString*>(
            kx::ns::objectFromValue(kx::ns::sendMessage(label->handle(), "attributedStringValue")));
        ASSERT_TRUE(shown) << row.what;
        EXPECT_EQ(shown->string(), QStringLiteral("Signed & sealed")) << row.what;
        const QVariantMap& attributes = shown->attributes();
        EXPECT_EQ(attributes.size(), row.attributes) << row.what;
        auto* font = dynamic_cast<kx::ui::appkit::NSFont*>(kx::ns::objectFromValue(attributes.value("NSFont")));
        ASSERT_TRUE(font) << row.what;
        EXPECT_EQ(font->fontName(), row.expectedFont) << row.what;
        EXPECT_EQ(font->pointSize(), row.expectedSize) << row.what;
        // Compares pointers: the string must hold the system colour object itself, not a fixed
        // colour made from it.
        EXPECT_EQ(kx::ns::objectFromValue(attributes.value("NSColor")), secondary) << row.what;
        const auto* style = kx::ui::appkit::paragraphStyleFromValue(attributes.value("NSParagraphStyle"));
        // A missing style is mapped to -1, which no row uses as a real alignment, so one
        // comparison covers both outcomes.
        EXPECT_EQ(style ? style->alignment() : -1, row.paragraphAlignment) << row.what;
        if (row.underline) {
            auto* underline = dynamic_cast<kx::ns::Number*>(kx::ns::objectFromValue(attributes.value("NSUnderline")));
            ASSERT_TRUE(underline) << row.what;
            EXPECT_EQ(underline->longLongValue(), 1);
        }
        // What shows: the text in the colour.
        auto* qlabel = qobject_cast<QLabel*>(label->widget());
        ASSERT_TRUE(qlabel);
        EXPECT_EQ(qlabel->text(), QStringLiteral("Signed & sealed"));
        // The palette holds a plain QColor, so the system colour is resolved to its present value
        // before the two are compared.
        EXPECT_EQ(qlabel->palette().color(QPalette::WindowText), static_cast<const NSColor*>(secondary)->resolved()) << row.what;
        EXPECT_EQ(qlabel->font().underline(), row.underline) << row.what;
    }
    // The paragraph style was a copy: the shared default keeps natural alignment.
    EXPECT_EQ(kx::ui::appkit::NSParagraphStyle::defaultStyle()->alignment(), 4);
    EXPECT_TRUE(hasContent(screenshot(window->contentWidget(), QStringLiteral("label-in-colour"))));
    window->Close();
}

TEST_F(AppKitColoursTest, SystemFontNamesOfAWeightResolveAsFonts)
{
    const QString family = QLatin1String(kx::ui::Theme::kFontFamily);
    const QString fixed = kx::ui::appkit::NSFont::fixedPitchFamily();
    // The last argument picks the family: false gives the theme's font, true the fixed-pitch one,
    // with the weight added as a suffix in both.
    EXPECT_EQ(AppKit::NSFont_systemFontName(QStringLiteral("NSFontWeightMedium"), 13, false), family + "-Medium");
    EXPECT_EQ(AppKit::NSFont_systemFontName(QStringLiteral("NSFontWeightSemibold"), 13, false), family + "-Semibold");
    EXPECT_EQ(AppKit::NSFont_systemFontName(QStringLiteral("NSFontWeightMedium"), 13, true), fixed + "-Medium");
    // A weight the platform does not export reads as 0, the regular weight.
    EXPECT_EQ(AppKit::NSFont_weight(QStringLiteral("NSFontWeightChunky")), 0.0);
    EXPECT_EQ(AppKit::NSFont_systemFontName(QStringLiteral("NSFontWeightChunky"), 13, false), family + "-Regular");
    EXPECT_DOUBLE_EQ(AppKit::NSFont_weight(QStringLiteral("NSFontWeightSemibold")), 0.3);
    // Labels set these names as their font; NSFont resolves them.
    for (const QString& name : {family + "-Medium", fixed + "-Medium"}) {
        // Sends the name back through the native message, so a name that merely looks right but
        // finds no font, or finds one of another weight, fails here.
        auto* font = dynamic_cast<kx::ui::appkit::NSFont*>(kx::ns::objectFromValue(
            kx::ns::sendMessage(AppKit::NSFontClass(), "fontWithName:size:", {name, 13.0})));
        ASSERT_TRUE(font) << name.toStdString();
        EXPECT_EQ(font->fontName(), name);
        EXPECT_EQ(font->font().weight(), QFont::Medium);
    }
    // These agree with the label test above, where text alignment 2 gives a paragraph alignment of
    // 2 and text alignment 3 gives 1.
    EXPECT_EQ(AppKit::NSTextAlignment_center(), 2);
    EXPECT_EQ(AppKit::NSTextAlignment_right(), 1);
}

TEST_F(AppKitColoursTest, VibrancyAndDarkAppearances)
{
    auto window = std::make_shared<kx::ui::Window>();
    window->setBounds(100, 100, 300, 200);
    auto* container = window->addControl(std::make_unique<kx::ui::ContainerControl>());
    container->setFrame(0, 0, 300, 200);
    auto* label = window->addControl(std::make_unique<kx::ui::Label>());
    label->setFrame(10, 10, 100, 20);
    window->Show();
    QApplication::processEvents();
    // The appearance is set on the content widget alone; the label and the container get it from
    // there, with none of their own.
    kx::ui::Theme::instance().setAppearance(window->contentWidget(), QLatin1String(kx::ui::Theme::kVibrantDark));

    setSystem(QStringLiteral("10.14"));
    // The cast chooses the overload for a plain control, while the container below goes to its
    // own. The two give different answers under 10.13.
    EXPECT_TRUE(AppKit::isVibrant(*static_cast<kx::ui::Control*>(label)));
    EXPECT_TRUE(AppKit::isVibrant(*container));
    // Before 10.14 a control is never vibrant; a container still asks.
    setSystem(QStringLiteral("10.13"));
    EXPECT_FALSE(AppKit::isVibrant(*static_cast<kx::ui::Control*>(label)));
    EXPECT_TRUE(AppKit::isVibrant(*container));
    kx::ui::Theme::instance().setAppearance(window->contentWidget(), QLatin1String(kx::ui::Theme::kAqua));
    // Still on 10.13, so it is the change to a non-vibrant appearance that turns the container's
    // answer, not the version.
    EXPECT_FALSE(AppKit::isVibrant(*container));
    window->Close();

    // Vibrant and plain names appear on both the dark and the light side, so being vibrant must
    // not be mistaken for being dark.
    for (const auto& [name, dark] : {std::pair{"NSAppearanceNameDarkAqua", true}, std::pair{"NSAppearanceNameVibrantDark", true},
                                     std::pair{"NSAppearanceNameAqua", false}, std::pair{"NSAppearanceNameVibrantLight", false}}) {
        kx::ns::Object* appearance = kx::ns::objectFromValue(
            kx::ns::sendMessage(AppKit::NSAppearanceClass(), "appearanceNamed:", {QString::fromLatin1(name)}));
        ASSERT_TRUE(appearance) << name;
        EXPECT_EQ(AppKit::NSAppearance_isDark(appearance), dark) << name;
    }
    // The current appearance follows the name set here, so this check needs no window; the one
    // above is already closed.
    kx::ui::appkit::setCurrentDrawingAppearanceName(QLatin1String(kx::ui::Theme::kDarkAqua));
    EXPECT_TRUE(AppKit::NSAppearance_isDark(AppKit::NSAppearance_current()));
}
