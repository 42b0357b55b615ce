// The stock status pictures at emulated macOS 10.15 and 11 with full-colour
// icons on and off, the tinted pictures kept for the run, and the keychain
// pictures of the security interface bundle.

#include "app/core/appkit/AppKitImages.h"
#include "app/core/services/SecurityInterfaceImages.h"
#include "app/core/services/icons.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/signing/SigningServices.h"
#include "tests/support/GuiFixture.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSImage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <cstdlib>
#include <map>

namespace kxtest {
namespace {

using kx::ui::appkit::NSImage;

// Checks which picture the status getters give for an emulated system version and full-colour
// setting, that tinted and keychain pictures are kept once made, and that the keychain pictures
// come from the bundle loader. Getters return plain object pointers, so the tests compare pointers
// to tell a kept picture from a new one, and rendered pixels to tell what it shows. The version
// flag, the user default, the kept pictures and the loader are shared state: a test sets what it
// needs before calling a getter, and the fixture forgets the kept pictures before and after.
NSImage* image(kx::ns::Object* object)
{
    return dynamic_cast<NSImage*>(object);
}

// An object that isn't an NSImage, null included, gives a null QImage. The fixed format lets two
// results be compared with ==.
QImage pixels(kx::ns::Object* object, double scale = 1.0)
{
    NSImage* native = image(object);
    return native ? native->rendered(scale).convertToFormat(QImage::Format_ARGB32) : QImage();
}

// The one colour of the fully opaque pixels; invalid when they differ or there are none.
QColor opaqueColor(const QImage& picture)
{
    // Starts invalid, so a picture without opaque pixels and one with two colours end in the same
    // result.
    QColor found;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Partly transparent pixels, as at smoothed edges, can carry rounded colours, so just
            // alpha 255 counts.
            if (qAlpha(pixel) != 255)
                continue;
            // The isValid() test lets the first opaque pixel through; after that one differing
            // value ends the search.
            if (found.isValid() && found.rgb() != QColor(pixel).rgb())
                return {};
            found = QColor(pixel);
        }
    }
    return found;
}

// Whether two pictures have the same transparency everywhere (to rounding).
bool sameShape(const QImage& picture, QImage expected)
{
    // Taken by value, so the conversion leaves the caller's picture as it was.
    expected = expected.convertToFormat(QImage::Format_ARGB32);
    // Sizes come first, since the loops read both pictures at the coordinates of the first.
    if (picture.size() != expected.size())
        return false;
    // One alpha step of difference passes and two fail: 128 against 129 is the same shape, 128
    // against 130 is not.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (std::abs(qAlpha(picture.pixel(x, y)) - qAlpha(expected.pixel(x, y))) > 1)
                return false;
    return true;
}

QColor darkened(const QString& systemColor, double keep)
{
    const QColor color = kx::ui::appkit::NSColor::named(systemColor)->resolved();
    return QColor::fromRgbF(float(color.redF() * keep), float(color.greenF() * keep), float(color.blueF() * keep));
}

// The version flag is a global that emulate() overwrites, so set-up saves it and tear-down writes
// it back. The bundle loader and the GUI services are taken away again too.
class StockIconsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        AppKit::registerGuiServices();
        AppKit::init();
        m_bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
        // Pictures kept by an earlier test would be returned again and hide whether this test's
        // getters make their own.
        icons::forgetKeptPicturesForTesting();
    }
    void TearDown() override
    {
        icons::forgetKeptPicturesForTesting();
        // An empty loader replaces the one a test set; the scripted loader's lambda shares
        // ownership of its bundle.
        Security::setSecurityInterfaceBundleLoader({});
        Tarnkit::operatingSystemisAtLeastBigSur = m_bigSur;
        AppKit::registerServices(nullptr);
        GuiTest::TearDown();
    }

    // The emulated system, and the version flag its start-up sets.
    void emulate(const char* version)
    {
        // The sandbox's version has to be set first, since the flag is worked out from it.
        m_sandbox.setMacOSVersion(QString::fromLatin1(version));
        // macOS 11 also goes by 10.16, so "11.0" sets the flag and "10.15" clears it.
        Tarnkit::operatingSystemisAtLeastBigSur = Tarnkit::operatingSystemIsAtLeastVersion(10, 16, 0);
    }

    // Off removes the key instead of storing false, so the getters run as they do where nobody has
    // made the choice.
    static void useFullColor(bool on)
    {
        auto& defaults = kx::ns::UserDefaults::standard();
        if (on)
            ASSERT_TRUE(defaults.setBool(true, QStringLiteral("Tarnkit.fullColorIconsUse")));
        else
            ASSERT_TRUE(defaults.removeObjectForKey(QStringLiteral("Tarnkit.fullColorIconsUse")));
    }

    bool m_bigSur = false;
};

// What a getter is expected to give.
struct Expected {
    // Decides which checks expectPicture runs; the fields after the name are read for Tinted
    // alone.
    enum Form { Classic, Named, Symbol, Tinted } form;
    const char* name;           // type code, image name or symbol
    const char* color = "";     // tinted: the system colour
    double keep = 1.0;          // tinted: what the effect leaves of it
    bool heavy = false;         // tinted: drawn at the black weight
};

// Checks the kind of picture and not just that there is one: classic icons by pixels, named images
// by identity, symbols by name and template flag, tinted ones by colour and shape. A fatal failure
// returns to the caller, which goes on with its next getter.
void expectPicture(kx::ns::Object* object, const Expected& expected)
{
    NSImage* native = image(object);
    ASSERT_NE(native, nullptr);
    const QString name = QString::fromLatin1(expected.name);
    switch (expected.form) {
    // Both sides are brought to ARGB32, because QImage's == reports pictures of different formats
    // as different.
    case Expected::Classic:
        // The system's picture of the code, not the plain document icon.
        EXPECT_EQ(native->bestImage(8.0).convertToFormat(QImage::Format_ARGB32),
                  kx::ui::ImageCatalogue::classicIcon(name).image(QSizeF(256, 256)).convertToFormat(QImage::Format_ARGB32));
        EXPECT_TRUE(native->symbolName().isEmpty());
        break;
    case Expected::Named:
        // Identity, not likeness: the getter must give the very object that a lookup by name
        // gives, so that lookup must return one object per name.
        EXPECT_EQ(object, AppKit::NSImage_withName(name));
        break;
    case Expected::Symbol:
        EXPECT_EQ(native->symbolName(), name);
        // A template takes its colour where it is drawn; the tinted form below must have lost this
        // flag.
        EXPECT_TRUE(native->isTemplate());
        break;
    case Expected::Tinted: {
        EXPECT_FALSE(native->isTemplate());
        const QImage tinted = pixels(object);
        // For stop this is systemRedColor at 0.85 of its channels. A picture with several opaque
        // colours fails too, since opaqueColor is then invalid and its rgb() is black.
        EXPECT_EQ(opaqueColor(tinted).rgb(), darkened(QString::fromLatin1(expected.color), expected.keep).rgb());
        // The shape is the catalogue's drawing of the symbol at the weight
        // asked for, not at the regular weight.
        const auto weight = expected.heavy ? kx::ui::SymbolWeight::Black : kx::ui::SymbolWeight::Regular;
        EXPECT_TRUE(sameShape(tinted, kx::ui::ImageCatalogue::symbol(name, weight).image()));
        // Shows that the weight matters: had the getter drawn the regular weight, its outline
        // would match this second picture.
        if (expected.heavy) {
            EXPECT_FALSE(sameShape(tinted, kx::ui::ImageCatalogue::symbol(name).image()));
        }
        break;
    }
    }
}

// The setting changes pictures on 11.0 alone, and there just stop, caution and checkmark.
// Notarization and note change with the version, and missing is the question mark throughout.
TEST_F(StockIconsTest, PicturesBySystemVersionAndFullColourChoice)
{
    const Expected classicStop{Expected::Classic, "stop"};
    const Expected namedCaution{Expected::Named, "NSImageNameCaution"};
    const Expected menuCheck{Expected::Named, "NSImageNameMenuOnStateTemplate"};
    const Expected classicNote{Expected::Classic, "note"};
    const Expected question{Expected::Classic, "ques"};
    // Red and green are darkened, to 0.85 and 0.70, while orange keeps its full colour. The two
    // filled symbols are drawn heavy, the circle at the regular weight.
    const Expected redSquare{Expected::Tinted, "exclamationmark.square.fill", "systemRedColor", 0.85, true};
    const Expected orangeTriangle{Expected::Tinted, "exclamationmark.triangle.fill", "systemOrangeColor", 1.0, true};
    const Expected greenCircle{Expected::Tinted, "checkmark.circle", "systemGreenColor", 0.70, false};
    const Expected shield{Expected::Symbol, "exclamationmark.shield.fill"};
    const Expected infoCircle{Expected::Symbol, "info.circle"};

    struct Row {
        const char* version;
        bool fullColor;
        Expected stop, caution, checkmark, notarization, note, missing;
    };
    const Row rows[] = {
        {"10.15", false, classicStop, namedCaution, menuCheck, namedCaution, classicNote, question},
        {"10.15", true, classicStop, namedCaution, menuCheck, namedCaution, classicNote, question},
        {"11.0", false, redSquare, orangeTriangle, greenCircle, shield, infoCircle, question},
        {"11.0", true, classicStop, namedCaution, menuCheck, shield, infoCircle, question},
    };
    // Kept pictures aren't forgotten between rows, so the fourth row, run after the third has made
    // the tinted ones, also shows that full colour isn't answered from them.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.version << (row.fullColor ? " full colour" : " tinted"));
        emulate(row.version);
        useFullColor(row.fullColor);
        {
            // Each getter has a block of its own so that its trace ends there; otherwise a failure
            // in caution would carry the label "stop" as well.
            SCOPED_TRACE("stop");
            expectPicture(icons::stop(), row.stop);
        }
        {
            SCOPED_TRACE("caution");
            expectPicture(icons::caution(), row.caution);
        }
        {
            SCOPED_TRACE("checkmarkGreen");
            expectPicture(icons::checkmarkGreen(), row.checkmark);
        }
        {
            SCOPED_TRACE("notarization");
            expectPicture(icons::notarization(), row.notarization);
        }
        {
            SCOPED_TRACE("note");
            expectPicture(icons::note(), row.note);
        }
        {
            SCOPED_TRACE("missing");
            expectPicture(icons::missing(), row.missing);
        }
    }
}

// Follows three tinted pictures by pointer while full colour goes on and off. The setting selects
// between pictures, and switching it off must bring back the same objects, not equal ones.
TEST_F(StockIconsTest, TintedPicturesAreMadeOnceAndComeBackAfterFullColour)
{
    emulate("11.0");
    useFullColor(false);
    // These pointers hold no reference of their own, so their later use rests on the one the icons
    // keep.
    kx::ns::Object* const stop = icons::stop();
    kx::ns::Object* const caution = icons::caution();
    kx::ns::Object* const check = icons::checkmarkGreen();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(icons::stop(), stop);
    EXPECT_EQ(icons::caution(), caution);
    EXPECT_EQ(icons::checkmarkGreen(), check);
    // A copy taken before the switch, so the comparison after it would show a picture redrawn in
    // place.
    const QImage before = pixels(stop);

    // Kept for the run, not merely until the autorelease pool drains.
    QCoreApplication::processEvents();
    ASSERT_GE(stop->retainCount(), 1);

    useFullColor(true);
    EXPECT_NE(icons::stop(), stop);
    EXPECT_NE(icons::caution(), caution);
    EXPECT_NE(icons::checkmarkGreen(), check);

    useFullColor(false);
    EXPECT_EQ(icons::stop(), stop);
    EXPECT_EQ(icons::caution(), caution);
    EXPECT_EQ(icons::checkmarkGreen(), check);
    EXPECT_EQ(pixels(icons::stop()), before);

    // Not remade in the dark appearance either.
    kx::ui::appkit::setCurrentDrawingAppearanceName(QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_EQ(icons::stop(), stop);
    // An empty name undoes the override, which the fixture's TearDown doesn't reset.
    kx::ui::appkit::setCurrentDrawingAppearanceName({});
}

// The symbol must come back by name and still as a template, so without a colour of its own.
TEST_F(StockIconsTest, InformationIsTheInfoSymbolWhereSymbolsExist)
{
    emulate("11.0");
    NSImage* info = image(icons::infoIcon());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->symbolName(), QStringLiteral("info.circle"));
    // A new image each time, untinted.
    EXPECT_TRUE(info->isTemplate());
}

// Sends the messages by selector name. An image that isn't a symbol must come back as the same
// object; a symbol must come back at the asked size with its name kept.
TEST_F(StockIconsTest, ASymbolConfigurationLeavesOtherImagesAsTheyAre)
{
    const QVariant configuration = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImageSymbolConfiguration")),
                                                       "configurationWithPointSize:weight:", {0.0, 0.62});
    // Without a valid configuration the check on the named image would say nothing about how one
    // is applied.
    ASSERT_TRUE(configuration.isValid());
    kx::ns::Object* named = AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(kx::ns::objectFromValue(kx::ns::sendMessage(named, "imageWithSymbolConfiguration:", {configuration})), named);
    // A symbol at a point size of its own, the glyph's room around it kept.
    kx::ns::Object* symbol = AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("checkmark.circle"), {}, {});
    const QVariant large = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImageSymbolConfiguration")),
                                               "configurationWithPointSize:weight:", {26.0, 0.0});
    NSImage* sized = image(kx::ns::objectFromValue(kx::ns::sendMessage(symbol, "imageWithSymbolConfiguration:", {large})));
    ASSERT_NE(sized, nullptr);
    // The weight 0.0 sent above answers to Regular here, and the size 26.0 to the catalogue's 26.
    EXPECT_EQ(sized->size(), kx::ui::ImageCatalogue::symbol(QStringLiteral("checkmark.circle"), kx::ui::SymbolWeight::Regular, 26).size());
    EXPECT_EQ(sized->symbolName(), QStringLiteral("checkmark.circle"));
}

// A bundle whose resources a test adds as it goes, counting the questions.
struct ScriptedBundle : Security::SecurityInterfaceBundle {
    Security::ImageHandle imageForResource(const QString& name) override
    {
        // Counted before the lookup, so a question answered with nothing counts too.
        ++asked[name];
        // A null handle stands for a resource the bundle lacks; names listed in present are passed
        // on to the real bundle.
        return present.contains(name) ? real.imageForResource(name) : nullptr;
    }
    SecurityInterfaceImages real;
    QStringList present;
    std::map<QString, int> asked;
};

// A miss must not be kept: two calls without the picture ask twice, the third finds it, and the
// fourth is answered without asking, so the count stops at 3.
TEST_F(StockIconsTest, KeychainPictureMissingIsAskedForAgainAndKeptOnceFound)
{
    auto bundle = std::make_shared<ScriptedBundle>();
    // The lambda shares ownership, so the test can go on changing present and reading asked on the
    // bundle that the getters use.
    Security::setSecurityInterfaceBundleLoader([bundle] { return bundle; });

    EXPECT_EQ(icons::keychainCertificateRoot(), nullptr);
    EXPECT_EQ(icons::keychainCertificateRoot(), nullptr);
    EXPECT_EQ(bundle->asked[QStringLiteral("CertSmallRoot")], 2);

    bundle->present << QStringLiteral("CertSmallRoot");
    kx::ns::Object* const root = icons::keychainCertificateRoot();
    ASSERT_NE(root, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(icons::keychainCertificateRoot(), root);
    EXPECT_EQ(bundle->asked[QStringLiteral("CertSmallRoot")], 3);
    EXPECT_EQ(pixels(root), kx::ui::ImageCatalogue::securityInterface(QStringLiteral("CertSmallRoot")).image().convertToFormat(QImage::Format_ARGB32));
    // Uses count() because [] would insert the name. Asking for one keychain picture must not look
    // up another.
    EXPECT_EQ(bundle->asked.count(QStringLiteral("All Items")), 0u);
}

// Pairs each getter with the resource it must show. Size and pixels at scale 2.0 must match the
// catalogue's drawing, and a second call must give the same object.
TEST_F(StockIconsTest, TheGuiBundleAnswersTheSixPicturesFromTheCatalogue)
{
    SecurityInterfaceImages::install();
    const std::pair<kx::ns::Object* (*)(), const char*> getters[] = {
        {icons::keychainIcon, "All Items"},
        {icons::keychainCertificateStd, "CertSmallStd"},
        {icons::keychainCertificateinvalid, "CertSmallStd_Invalid"},
        {icons::keychainCertificateRoot, "CertSmallRoot"},
        {icons::keychainCertificateStackSmall, "CertStackSmall"},
        {icons::keychainCertificateStackLarge, "CertStackLarge"},
    };
    for (const auto& [getter, resource] : getters) {
        SCOPED_TRACE(resource);
        kx::ns::Object* picture = getter();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(getter(), picture);
        const kx::ui::CatalogueImage drawn = kx::ui::ImageCatalogue::securityInterface(QString::fromLatin1(resource));
        EXPECT_EQ(image(picture)->size(), drawn.size());
        EXPECT_EQ(pixels(picture, 2.0), drawn.image({}, 2.0).convertToFormat(QImage::Format_ARGB32));
    }

    SecurityInterfaceImages bundle;
    // An unknown name gives a null handle, not an empty picture.
    EXPECT_EQ(bundle.imageForResource(QStringLiteral("CertSmallGone")), nullptr);
    // The handle holds the image's one reference: letting go releases it.
    Security::ImageHandle handle = bundle.imageForResource(QStringLiteral("CertSmallStd"));
    ASSERT_NE(handle, nullptr);
    auto* object = static_cast<kx::ns::Object*>(handle.get());
    // This extra reference keeps the object alive past handle.reset(), so its count can be read:
    // the handle's and this one make 2, then 1 is left.
    object->retain();
    EXPECT_EQ(object->retainCount(), 2);
    handle.reset();
    EXPECT_EQ(object->retainCount(), 1);
    // Gives back the reference taken above, the last one now that the handle has let go.
    object->release();
}

// Lays the pictures out for viewing: tinted in the first row, full colour in the second, keychain
// pictures in the third. It expects no more than a screenshot with content.
TEST_F(StockIconsTest, Screenshot)
{
    SecurityInterfaceImages::install();
    emulate("11.0");
    QWidget sheet;
    auto* grid = new QGridLayout(&sheet);
    const auto add = [&](int row, int column, kx::ns::Object* picture) {
        // Drawn at scale 2.0 and then given a ratio of 1.0, so the label lays it out by its pixel
        // count, twice the picture's own size each way.
        QImage drawn = pixels(picture, 2.0);
        drawn.setDevicePixelRatio(1.0);
        auto* label = new QLabel;
        label->setPixmap(QPixmap::fromImage(drawn));
        // The grid belongs to the sheet, so the label becomes the sheet's child and is deleted
        // with it.
        grid->addWidget(label, row, column);
    };
    for (int row = 0; row < 2; ++row) {
        useFullColor(row == 1);
        add(row, 0, icons::stop());
        add(row, 1, icons::caution());
        add(row, 2, icons::checkmarkGreen());
        add(row, 3, icons::notarization());
        add(row, 4, icons::note());
        add(row, 5, icons::missing());
        add(row, 6, icons::infoIcon());
    }
    add(2, 0, icons::keychainIcon());
    add(2, 1, icons::keychainCertificateStd());
    add(2, 2, icons::keychainCertificateinvalid());
    add(2, 3, icons::keychainCertificateRoot());
    add(2, 4, icons::keychainCertificateStackSmall());
    add(2, 5, icons::keychainCertificateStackLarge());
    sheet.setStyleSheet(QStringLiteral("background: white"));
    sheet.show();
    EXPECT_TRUE(hasContent(screenshot(&sheet, QStringLiteral("stock-icons"))));
}

} // namespace
} // namespace kxtest
