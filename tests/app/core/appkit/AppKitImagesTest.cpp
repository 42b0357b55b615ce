// The AppKit image helpers: the name lookup's order and its two log lines,
// files by path, workspace icons of applications and classic codes, symbols
// with fallbacks, and the pixels of the copies (scaled and padded, tinted,
// stamped).
#include "app/core/appkit/AppKitImages.h"

#include "tests/app/core/appkit/ImageFixture.h"
#include "tests/app/core/appkit/LogCapture.h"

#include "shared/bridge/FrameworkConstants.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/appkit/NSColor.h"

#include <QPainter>

namespace {

using kx::ui::appkit::NSImage;

// The class adds nothing to its base, so m_sandbox and the rest of the shared state come from
// kxtest::ImageTest.
class AppKitImagesTest : public kxtest::ImageTest {};

// Asks the NSImage class itself through imageNamed:, so the tests have an answer that doesn't come
// from the helpers being tested. They compare addresses, which works because the same name gives
// the same object again.
kx::ns::Object* named(const QString& name)
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImage")), "imageNamed:", {name}));
}

// The helpers' own lines (the icon reader may log what it passes over).
QStringList helperLines(const kxtest::LogCapture& log)
{
    QStringList lines;
    // The search text has no underscore after NSImage, so it matches the lines of
    // NSImage_withBundleIdentifier as well as those of NSImageForBundleIdentifier.
    for (const QString& line : log.lines())
        if (line.contains(QLatin1String("AppKit.NSImage")))
            lines << line;
    return lines;
}

// Takes pixels, not points. The two agree only for images rendered at scale 1.0, and x and y must
// lie inside the image.
int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

TEST_F(AppKitImagesTest, NameLookupGoesThroughNamesConstantsAndTheConstantTable)
{
    // The capture starts before the first lookup, so the later check for an empty log covers every
    // lookup up to that point, including those that return nil.
    kxtest::LogCapture log;
    // A name of nothing but spaces counts as no name, like the null string after it: nil and no
    // log line.
    EXPECT_EQ(AppKit::NSImage_withName(QStringLiteral("   ")), nullptr);
    EXPECT_EQ(AppKit::NSImage_withName(QString()), nullptr);

    // The constants' names reach the named images by losing "ImageName", in
    // either letter case.
    kx::ns::Object* caution = AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"));
    ASSERT_NE(caution, nullptr);
    // "NSImageNameCaution" without "ImageName" is "NSCaution". The helper must return that very
    // object, not a copy of it.
    EXPECT_EQ(caution, named(QStringLiteral("NSCaution")));
    kx::ns::Object* action = AppKit::NSImage_withName(QStringLiteral("NSimageNameActionTemplate"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action, named(QStringLiteral("NSActionTemplate")));
    // The template mark belongs to the named image and has to be intact when it is reached through
    // the constant's name.
    EXPECT_TRUE(image(action)->isTemplate());
    EXPECT_EQ(AppKit::NSImage_withName(QStringLiteral("NSCaution")), caution);

    // The constants are in the AppKit table, for names that only it knows.
    Foundation::registerConstant(QStringLiteral("AppKit"), QStringLiteral("KXPanelIcon"), QStringLiteral("NSFolder"));
    // "KXPanelIcon" has no "ImageName" to lose, so the answer can only come through the table: its
    // value "NSFolder" is looked up as a name in turn.
    EXPECT_EQ(AppKit::NSImage_withName(QStringLiteral("KXPanelIcon")), named(QStringLiteral("NSFolder")));
    const Foundation::FrameworkBundle* appKit = Foundation::frameworkBundleNamed(QStringLiteral("AppKit"));
    // The table holds the image's short name as the constant's value, so looking up
    // "NSImageNameUser" gives "NSUser".
    const auto* value = kx::ns::objectCast<kx::ns::String>(Foundation::objectConstantForName(appKit, QStringLiteral("NSImageNameUser")));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->value(), QStringLiteral("NSUser"));

    // A name that nothing knows is an ordinary miss: it gives nil and must not be logged.
    EXPECT_EQ(AppKit::NSImage_withName(QStringLiteral("NoSuchPictureAnywhere")), nullptr);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();

    // A constant that holds something other than a string is logged.
    const kx::ns::Ref<kx::ns::Object> number = kx::ns::Ref<kx::ns::Object>(kx::ui::appkit::NSColor::rgb(0, 0, 1).get());
    Foundation::registerConstant(QStringLiteral("AppKit"), QStringLiteral("KXNotAString"), number);
    // The constant exists but holds a colour, so the lookup gives nil. Unlike a plain miss, this
    // one leaves a line in the log.
    EXPECT_EQ(AppKit::NSImage_withName(QStringLiteral("KXNotAString")), nullptr);
    ASSERT_EQ(log.lines().size(), 1);
    // Only the end of the line is compared, which leaves open what the log puts in front of it.
    // The end carries the object's own description.
    EXPECT_TRUE(log.lines().first().endsWith(QStringLiteral("AppKit.NSImage_withName object is not a string: ") + number->description()))
        << log.lines().first().toStdString();
}

TEST_F(AppKitImagesTest, FilesLoadByFullPathAndUnderTheResourcesFolder)
{
    // A small bundle in the scratch folder plays the running program. It needs the usual
    // Contents/MacOS and Contents/Resources layout, because the Resources folder is found from the
    // executable's path.
    const QString bundle = m_sandbox.scratch() + QStringLiteral("/Kestrix.app");
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/Resources/art")));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
    // The two pictures differ in size, 24 by 12 and 20 by 10, so the size alone tells which file a
    // lookup loaded.
    ASSERT_TRUE(solid(24, 12, Qt::green).save(bundle + QStringLiteral("/Contents/Resources/art/badge.png")));
    ASSERT_TRUE(solid(20, 10, Qt::red).save(bundle + QStringLiteral("/Contents/Resources/KXOwnLogo.png")));
    QFile info(bundle + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleExecutable</key><string>Kestrix</string></dict></plist>\n");
    info.close();
    // Must come before the lookups below, since names and relative paths are resolved against this
    // bundle's Resources.
    Foundation::Bundle::setMainExecutablePath(bundle + QStringLiteral("/Contents/MacOS/Kestrix"));
    // This file exists and can be read but holds no picture, which tests failed decoding apart
    // from a missing file.
    const QString text = m_sandbox.scratch() + QStringLiteral("/notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    kxtest::LogCapture log;
    // The program's own Resources image comes first, by name without extension.
    auto* own = image(AppKit::NSImage_withName(QStringLiteral("KXOwnLogo")));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->size(), QSizeF(20, 10));
    // A second lookup by bare name gives the same object. Lookups by path behave differently, as
    // the comparison of full and relative below shows.
    EXPECT_EQ(AppKit::NSImage_withName(QStringLiteral("KXOwnLogo")), own);
    // A relative path with its extension is taken from the Resources folder, so this one means
    // Contents/Resources/art/badge.png.
    auto* relative = image(AppKit::NSImage_withName(QStringLiteral("art/badge.png")));
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->size(), QSizeF(24, 12));
    EXPECT_EQ(AppKit::NSImage_withName(QStringLiteral("art/missing.png")), nullptr);
    auto* full = image(AppKit::NSImage_withName(bundle + QStringLiteral("/Contents/Resources/art/badge.png")));
    ASSERT_NE(full, nullptr);
    EXPECT_NE(full, relative); // each load is a new image
    // Neither the missing file nor the undecodable one may write to the log, which the next check
    // confirms for the whole run of lookups.
    EXPECT_EQ(AppKit::NSImage_withName(text), nullptr);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();

    EXPECT_EQ(image(AppKit::NSImage_withPath(bundle + QStringLiteral("/Contents/Resources/art/badge.png")))->size(), QSizeF(24, 12));
    EXPECT_EQ(AppKit::NSImage_withPath(text), nullptr);
    EXPECT_EQ(AppKit::NSImage_withPath(QString()), nullptr);
    EXPECT_NE(AppKit::NSImage_withFolderItem(kx::FileItem(bundle + QStringLiteral("/Contents/Resources/art/badge.png"))), nullptr);
    // A nil item raises an exception, whereas the empty path above simply gives nil. Callers have
    // to treat the two entry points differently.
    EXPECT_THROW(AppKit::NSImage_withFolderItem(kx::FileItem()), kx::NilObjectException);
}

TEST_F(AppKitImagesTest, ApplicationsShowTheirOwnIconFile)
{
    makeApplication(QStringLiteral("Sample"), QStringLiteral("com.example.sample"), QColor(20, 120, 220));
    kxtest::LogCapture log;

    auto* icon = image(AppKit::NSImageForBundleIdentifier(QStringLiteral("com.example.sample")));
    ASSERT_NE(icon, nullptr);
    // The workspace icon is 32 points wide, so rendering it at 2.0 gives 64 pixels a side and the
    // pixel at (32, 32) lies in the middle.
    EXPECT_EQ(icon->size(), QSizeF(32, 32));
    const QImage pixels = icon->rendered(2.0);
    EXPECT_EQ(pixels.pixelColor(32, 32), QColor(20, 120, 220));
    // The two functions are compared by their pixels, so they are free to return separate image
    // objects.
    EXPECT_EQ(image(AppKit::NSImage_withBundleIdentifier(QStringLiteral("com.example.sample")))->rendered(1.0),
              icon->rendered(1.0));
    EXPECT_TRUE(helperLines(log).isEmpty()) << helperLines(log).join(u'\n').toStdString();

    // The icon file read on its own keeps every size png2icns wrote.
    auto* file = image(AppKit::NSImage_withPath(m_sandbox.root() + QStringLiteral("/Applications/Sample.app/Contents/Resources/AppIcon.icns")));
    ASSERT_NE(file, nullptr);
    // Read as a plain file, the image takes its size from the file, 128 points, and not the 32
    // points of the workspace icon above.
    EXPECT_EQ(file->size(), QSizeF(128, 128));
    EXPECT_EQ(file->representations().size(), 3);

    // No application: nil, or the "unfs" icon; each logs its own line.
    EXPECT_EQ(AppKit::NSImageForBundleIdentifier(QStringLiteral("com.example.missing")), nullptr);
    auto* generic = image(AppKit::NSImage_withBundleIdentifier(QStringLiteral("com.example.missing")));
    ASSERT_NE(generic, nullptr);
    // The substitute is compared with the classic icon's pixels, so it need not be the same
    // object.
    EXPECT_EQ(generic->rendered(1.0), image(AppKit::NSImage_withClassicIcon(QStringLiteral("unfs")))->rendered(1.0));
    const QStringList lines = helperLines(log);
    // The successful lookups added no helper lines, which leaves one for each of the two misses,
    // in the order of the calls. The count is asserted first because the lines are then read by
    // index.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral("AppKit.NSImageForBundleIdentifier no URL for the bundleIdentifier: \"com.example.missing\".")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(
        QStringLiteral("AppKit.NSImage_withBundleIdentifier no URL for the bundleIdentifier: \"com.example.missing\".")))
        << lines[1].toStdString();
}

TEST_F(AppKitImagesTest, AnIconFileNameNeverLeadsOutOfTheResources)
{
    // An Info.plist naming a file outside its bundle's Resources gets the
    // plain folder icon, not that file.
    const QString app = makeApplication(QStringLiteral("Stray"), QStringLiteral("com.example.stray"), QColor(250, 0, 250),
                                        QStringLiteral("../../Outside"));
    // From Contents/Resources, "../../Outside" leads up to the application's own folder. A real
    // icon is placed exactly there, so following the path would succeed and show its colour in the
    // check below.
    makeIcns(app + QStringLiteral("/Outside.icns"), QColor(250, 0, 250));
    auto* icon = image(AppKit::NSImageForBundleIdentifier(QStringLiteral("com.example.stray")));
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->rendered(2.0).pixelColor(32, 32), QColor(250, 0, 250));
}

TEST_F(AppKitImagesTest, ClassicCodesGiveTheSameIconBareOrQuoted)
{
    // Each code is tried as four bare letters and again inside single quotes, so unfs and 'unfs'
    // must render alike.
    for (const char* code : {"unfs", "cbdg", "stop", "docu"}) {
        const QString bare = QLatin1String(code);
        auto* plain = image(AppKit::NSImage_withClassicIcon(bare));
        auto* quoted = image(AppKit::NSImage_withClassicIcon(u'\'' + bare + u'\''));
        ASSERT_NE(plain, nullptr) << code;
        ASSERT_NE(quoted, nullptr) << code;
        EXPECT_EQ(plain->rendered(2.0), quoted->rendered(2.0)) << code;
        // NSImageForFileType is given the quoted form, and must arrive at the same icon as the
        // bare code does in the other function.
        EXPECT_EQ(plain->rendered(1.0), image(AppKit::NSImageForFileType(u'\'' + bare + u'\''))->rendered(1.0)) << code;
    }
}

TEST_F(AppKitImagesTest, SymbolsFallBackOnlyWhereTheyShould)
{
    // The sandbox's emulated system has symbol images.
    auto* symbol = image(AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("folder"), QStringLiteral("Contents"), QStringLiteral("NSImageNameCaution")));
    ASSERT_NE(symbol, nullptr);
    // The symbol exists, so the fallback must stay unused even though it names a valid image.
    EXPECT_NE(symbol, named(QStringLiteral("NSCaution")));
    // The fallback goes through the same name lookup as above: "NSImageNameCaution" ends at the
    // named image "NSCaution".
    EXPECT_EQ(AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("no.such.symbol"), QString(), QStringLiteral("NSImageNameCaution")),
              named(QStringLiteral("NSCaution")));
    // The function without the underscore gives nil for the same unknown symbol, although it is
    // handed a usable fallback.
    EXPECT_EQ(AppKit::NSImageWithSymbolNameAndFallBack(QStringLiteral("no.such.symbol"), QString(), QStringLiteral("NSImageNameCaution")),
              nullptr);
    EXPECT_NE(AppKit::NSImageWithSymbolNameAndFallBack(QStringLiteral("folder"), QString(), QStringLiteral("NSImageNameCaution")),
              nullptr);
}

TEST_F(AppKitImagesTest, ScaleAndPadCentresWithoutRounding)
{
    // Each row has a source size, a target size and the expected rectangle. The scale is the
    // smaller of the two ratios: 10 by 3 into 16 by 16 gives min(1.6, 5.33) = 1.6, so 16 by 4.8,
    // with (16 - 4.8) / 2 = 5.6 above it. Small sources are enlarged, and one without width gives
    // an empty rectangle.
    const struct {
        QSizeF source;
        QSizeF target;
        QRectF drawn;
    } rows[] = {
        {{32, 16}, {16, 16}, {0, 4, 16, 8}},
        {{10, 3}, {16, 16}, {0, 5.6, 16, 4.8}},
        {{8, 16}, {16, 16}, {4, 0, 8, 16}},
        {{4, 4}, {16, 16}, {0, 0, 16, 16}},
        {{0, 4}, {16, 16}, {}},
    };
    for (const auto& row : rows) {
        const QRectF drawn = AppKit::scaleAndPadRect(row.source, row.target);
        // The tolerance only absorbs floating-point error. A rectangle rounded to whole points
        // would have y at 6 instead of 5.6 and fail.
        EXPECT_NEAR(drawn.x(), row.drawn.x(), 1e-9);
        EXPECT_NEAR(drawn.y(), row.drawn.y(), 1e-9);
        EXPECT_NEAR(drawn.width(), row.drawn.width(), 1e-9);
        EXPECT_NEAR(drawn.height(), row.drawn.height(), 1e-9);
    }

    auto wide = nativeImage(solid(32, 16, Qt::red));
    wide->setTemplate(true);
    // Zero for both sides asks for the default size, which is 16 by 16 as the next checks show.
    auto* padded = image(AppKit::NSImage_scaleAndPadToSize(wide.get(), 0, 0));
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->size(), QSizeF(16, 16));
    EXPECT_TRUE(padded->isTemplate());
    const QImage pixels = padded->rendered(1.0);
    ASSERT_EQ(pixels.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y) {
        // The 32 by 16 source is halved to 16 by 8 and centred, so rows 4 to 11 are painted and
        // four clear rows remain above and below.
        const bool inside = y >= 4 && y < 12;
        // The first and last columns are both checked, which proves that the picture fills the
        // full width.
        EXPECT_EQ(alphaAt(pixels, 0, y), inside ? 255 : 0) << y;
        EXPECT_EQ(alphaAt(pixels, 15, y), inside ? 255 : 0) << y;
    }
    EXPECT_EQ(pixels.pixelColor(8, 8), QColor(Qt::red));

    auto flat = nativeImage(solid(10, 3, Qt::blue));
    const QImage flatPixels = image(AppKit::NSImage_scaleAndPadToSize(flat.get(), 16, 16))->rendered(1.0);
    // The picture covers y from 5.6 to 10.4. Rows 6 to 9 are wholly covered and rows 4 and 11
    // wholly clear, while rows 5 and 10 are covered only in part and are left out.
    for (int y : {0, 4, 11, 15})
        EXPECT_EQ(alphaAt(flatPixels, 8, y), 0) << y;
    for (int y : {6, 7, 8, 9})
        EXPECT_EQ(alphaAt(flatPixels, 8, y), 255) << y;

    EXPECT_EQ(AppKit::NSImage_scaleAndPadToSize(nullptr, 16, 16), nullptr);
    // An image without width has no scale to compute, so the answer is nil, as it is for a null
    // image.
    auto empty = NSImage::make(QSizeF(0, 10));
    EXPECT_EQ(AppKit::NSImage_scaleAndPadToSize(empty.get(), 16, 16), nullptr);
}

TEST_F(AppKitImagesTest, ColorizeKeepsTheSourcesAlpha)
{
    // A half-transparent disc on a clear square, its edge antialiased.
    QImage picture(20, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so the clear background has to be painted before
    // anything else.
    picture.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the picture is handed on and read.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        painter.drawEllipse(QRectF(2, 2, 16, 16));
        painter.setBrush(Qt::black);
        // The opaque square in the middle gives pixels of alpha 255, the only ones whose colour is
        // compared below.
        painter.drawRect(QRect(8, 8, 4, 4));
    }
    auto source = nativeImage(picture);
    source->setTemplate(true);
    // This reference keeps the colour alive while the raw pointer taken from it is in use.
    const auto redObject = kx::ui::appkit::NSColor::rgb(0.9, 0.1, 0.2);
    kx::ns::Object* red = redObject.get();

    auto* tinted = image(AppKit::NSImage_colorize(source.get(), red));
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->size(), QSizeF(20, 20));
    // A template image is drawn from its alpha alone, so keeping the mark would throw the tint
    // away.
    EXPECT_FALSE(tinted->isTemplate());
    const QImage pixels = tinted->rendered(1.0).convertToFormat(QImage::Format_ARGB32);
    const QImage original = picture.convertToFormat(QImage::Format_ARGB32);
    // The expected colour is taken from the colour object, so the test needn't settle how 0.9 ×
    // 255 = 229.5 is rounded.
    const QColor redColor = redObject->resolved();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const int alpha = qAlpha(original.pixel(x, y));
            // One step of difference is allowed for rounding when the picture is drawn and
            // converted.
            ASSERT_NEAR(qAlpha(pixels.pixel(x, y)), alpha, 1) << x << "," << y;
            // Partly transparent pixels lose colour precision in premultiplied form, so an exact
            // match is asked only of opaque ones.
            if (alpha == 255) {
                EXPECT_EQ(QColor(pixels.pixel(x, y)).rgb(), redColor.rgb()) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(AppKit::NSImage_colorize(nullptr, red), nullptr);
}

TEST_F(AppKitImagesTest, CopiesShareRepresentationsAndStampsCoverTheBase)
{
    QImage retina = solid(64, 64, Qt::blue);
    // With a ratio of 2 the 64 pixels stand for 32 points, the size the copies are expected to
    // report.
    retina.setDevicePixelRatio(2.0);
    auto base = nativeImage(retina);
    base->setTemplate(true);

    auto* clone = image(AppKit::NSImage_clone(base.get()));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, base.get());
    EXPECT_EQ(clone->size(), QSizeF(32, 32));
    EXPECT_TRUE(clone->isTemplate());
    ASSERT_EQ(clone->representations().size(), 1);
    // The clone is a new image around the same representation object, so changing that object in
    // place would show in both images.
    EXPECT_EQ(clone->representations().first().get(), base->representations().first().get());
    auto* sized = image(AppKit::NSImageCloneWithSize(base.get(), 16, 12));
    EXPECT_EQ(sized->size(), QSizeF(16, 12));
    // Another size changes only what the image reports. The representation is still the shared
    // one, not a resampled copy, and the base keeps its 32 by 32.
    EXPECT_EQ(sized->representations().first().get(), base->representations().first().get());
    EXPECT_TRUE(sized->isTemplate());
    EXPECT_EQ(base->size(), QSizeF(32, 32));

    // A badge in its lower-right quarter, stretched over the whole base.
    QImage badgePicture(8, 8, QImage::Format_ARGB32_Premultiplied);
    badgePicture.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of this statement, so the painting is finished
    // before the badge is made.
    QPainter(&badgePicture).fillRect(QRect(4, 4, 4, 4), Qt::red);
    auto badge = nativeImage(badgePicture);
    auto* stamped = image(AppKit::NSImage_stamp(base.get(), badge.get()));
    ASSERT_NE(stamped, nullptr);
    EXPECT_EQ(stamped->size(), QSizeF(32, 32));
    EXPECT_FALSE(stamped->isTemplate());
    const QImage pixels = stamped->rendered(2.0);
    // The badge's 8 pixels are stretched over 64, so its red quarter, from 4 to 8, covers 32 to 64
    // both ways. (50, 50) is therefore red, while (10, 10) and (50, 10) show the base. An
    // upside-down badge would turn (50, 10) red.
    EXPECT_EQ(pixels.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(pixels.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(pixels.pixelColor(50, 10), QColor(Qt::blue));
}

} // namespace
