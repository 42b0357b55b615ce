/*
 * Checks how LRLNSImage turns a path or name into an image, how layers are written to records and
 * made from them, and how temporaryDockIcon swaps the application icon. For the image tests the
 * fixture sets up a bundle with one resource picture and replaces the message boxes with scripted
 * ones, so a test can answer a box and read its text afterwards. Absolute paths go to the file,
 * relative ones to the bundle's Resources, and bare names to file type icons. A load that fails
 * clears the image, while the path and source rectangle from the last success stay.
 */
#include "app/tools/template-icons/LRLBigSurApplication2.h"
#include "app/tools/template-icons/LRLCGImage.h"
#include "app/tools/template-icons/LRLNSImage.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSImage.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/ScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using kx::ui::appkit::NSImage;

// A program bundle with one resource image, and scripted dialogs.
class NamedImages : public kxtest::GuiTest {
protected:
    // Builds the bundle on disk before its executable path is set, since that path is how the
    // program's resources are found. The scripted interaction is installed ahead of the dialogs,
    // so a box raised by a test gets a prepared answer and doesn't wait for a user.
    void SetUp() override
    {
        kxtest::GuiTest::SetUp();
        AppKit::registerGuiServices();
        AppKit::init();
        resources = dir.filePath(QStringLiteral("Kestrix.app/Contents/Resources"));
        QDir().mkpath(resources + QStringLiteral("/art"));
        QDir().mkpath(dir.filePath(QStringLiteral("Kestrix.app/Contents/MacOS")));
        QFile plist(dir.filePath(QStringLiteral("Kestrix.app/Contents/Info.plist")));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>test.kestrix</string></dict></plist>\n");
        plist.close();
        writePng(resources + QStringLiteral("/art/wide.png"), 40, 20, Qt::red);
        Foundation::Bundle::setMainExecutablePath(dir.filePath(QStringLiteral("Kestrix.app/Contents/MacOS/Kestrix")));
        dialogs = kxtest::ScriptedInteraction::install();
        Tarnkit::installInteractionDialogs();
    }
    // Undoes the set-up in reverse. The folder is a member and is deleted after this method, so by
    // then the bundle path no longer points into it.
    void TearDown() override
    {
        Tarnkit::removeInteractionDialogs();
        kx::ui::Interaction::install(nullptr);
        Foundation::Bundle::setMainExecutablePath(QString());
        AppKit::registerServices(nullptr);
        kxtest::GuiTest::TearDown();
    }
    static void writePng(const QString& path, int width, int height, QColor color)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path, "PNG"));
    }
    // The cast gives null for an empty layer and for an image of another type; both return an
    // invalid size, so a comparison fails plainly where a null pointer would crash the test.
    static QSizeF sizeOf(const LRLNSImage& layer)
    {
        const auto* image = dynamic_cast<const NSImage*>(layer.image.get());
        return image ? image->size() : QSizeF();
    }

    // googletest makes a new fixture object for each test, so each one gets its own folder and
    // bundle.
    QTemporaryDir dir;
    QString resources;
    // Queues the answers given through press() and records the boxes shown, in order.
    std::shared_ptr<kxtest::ScriptedInteraction> dialogs;
};

TEST_F(NamedImages, anAbsolutePathLoadsTheFileWithItsDate)
{
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    writePng(file, 30, 10, Qt::blue);
    LRLNSImage layer;
    layer.loadImage(file);
    ASSERT_TRUE(layer.image);
    EXPECT_EQ(layer.path, file);
    EXPECT_EQ(layer.sRect, Foundation::NSMakeRect(0, 0, 30, 10));
    ASSERT_TRUE(layer.lastReadDate);
    // The stored date is the file's own modification time, not the time of loading.
    EXPECT_EQ(*layer.lastReadDate, *kx::FileItem(file).modificationDate());
    layer.layoutUpdated(Foundation::NSMakeRect(0, 0, 90, 90), 90);
    // 30x10 fits into the 90-px square as 90x30, leaving 60 px of height, so 30 above and 30
    // below.
    EXPECT_EQ(layer.dRect, Foundation::NSMakeRect(0, 30, 90, 30));

    // reload after the file changed: the new content after the next layout.
    writePng(file, 10, 30, Qt::blue);
    layer.reload();
    // The rectangle depends on the image's proportions, so it has to be laid out again after the
    // reload: 10x30 becomes 30x90 with 30 px on either side.
    layer.layoutUpdated(Foundation::NSMakeRect(0, 0, 90, 90), 90);
    EXPECT_EQ(layer.dRect, Foundation::NSMakeRect(30, 0, 30, 90));
    EXPECT_TRUE(dialogs->dialogs().isEmpty());
}

TEST_F(NamedImages, aResourcesPathLoadsFromTheProgramsResources)
{
    LRLNSImage layer;
    // A relative path with a folder in it is looked up below the bundle's Resources folder, which
    // holds this file.
    layer.loadImage(QStringLiteral("art/wide.png"));
    ASSERT_TRUE(layer.image);
    EXPECT_EQ(sizeOf(layer), QSizeF(40, 20));
    EXPECT_TRUE(layer.lastReadDate);
    EXPECT_TRUE(dialogs->dialogs().isEmpty());
}

TEST_F(NamedImages, aMissingResourcesPathShowsTheBoxAndLeavesTheLayerEmpty)
{
    LRLNSImage layer;
    layer.loadImage(QStringLiteral("art/wide.png"));
    // The first load succeeds so that there is a path and a rectangle to compare with after the
    // second one fails.
    const auto shownRect = layer.sRect;
    // The answer has to be queued beforehand, because the box appears inside loadImage.
    dialogs->press(kx::MessageDialog::Button::Action);
    layer.loadImage(QStringLiteral("art/gone.png"));
    EXPECT_FALSE(layer.image);
    EXPECT_EQ(layer.path, QStringLiteral("art/wide.png"));   // the old path stays, and is stored
    EXPECT_EQ(layer.sRect, shownRect);
    EXPECT_EQ(layer.JSONItem().value(QStringLiteral("path")).toString(), QStringLiteral("art/wide.png"));
    // Asserted and not merely expected, because the next lines index the first entry.
    ASSERT_EQ(dialogs->dialogs().size(), 1);
    EXPECT_EQ(dialogs->dialogs()[0].message, QStringLiteral("Unable to find the image \"art/gone.png\"."));
    // Just the beginning is compared: the full path that was tried, then the method name. Whatever
    // text follows is left open.
    EXPECT_TRUE(dialogs->dialogs()[0].explanation.startsWith(
        QStringLiteral("It's not where we expected it to be: ") + resources + QStringLiteral("/art/gone.png\nLRLNSImage.loadImage\n")))
        << dialogs->dialogs()[0].explanation.toStdString();
}

// An extension with its dot and a four-character type code give an icon. A name of five characters
// matches neither form and fails quietly, with no box, unlike the missing file in a folder above.
TEST_F(NamedImages, bareNamesFindFileTypeAndTypeCodeIconsButNotFiveBytes)
{
    const struct {
        const char* name;
        bool found;
    } cases[] = {{".pdf", true}, {"docu", true}, {"zzzzz", false}, {"", false}};
    for (const auto& c : cases) {
        LRLNSImage layer;
        layer.loadImage(QString::fromUtf8(c.name));
        EXPECT_EQ(bool(layer.image), c.found) << c.name;
        // The path is taken over when an image was found and otherwise stays as it was, here still
        // unset.
        EXPECT_EQ(layer.path, c.found ? QString::fromUtf8(c.name) : QString()) << c.name;
    }
    EXPECT_TRUE(dialogs->dialogs().isEmpty());
}

TEST_F(NamedImages, recordsKeepThePathOnlyWhenSet)
{
    LRLNSImage layer;
    layer.loadImage(QStringLiteral("art/wide.png"));
    const auto record = layer.JSONItem();
    EXPECT_EQ(record.value(QStringLiteral("_class")).toString(), QStringLiteral("LRLNSImage"));
    LRLNSImage back;
    back.setJSONItem(record);
    EXPECT_EQ(sizeOf(back), QSizeF(40, 20));
    // Comparing the whole text covers keys, values and their order, so a load followed by a save
    // must not change the record.
    EXPECT_EQ(back.JSONItem().toString(), record.toString());

    auto emptyPath = kx::JSONItem::parse(QStringLiteral(R"({"centerX":0.5,"centerY":0.5,"scale":1,"path":""})"));
    LRLNSImage none;
    none.setJSONItem(emptyPath);
    EXPECT_FALSE(none.image);
    EXPECT_FALSE(none.JSONItem().hasKey(QStringLiteral("path")));
}

// Tags match regardless of case and are written back in their standard spelling. An unknown tag
// gives no layer, whereas a record lacking a required key throws, so callers have to handle both.
TEST_F(NamedImages, createFromJSONItemPicksTheClassByItsTag)
{
    const struct {
        const char* tag;
        const char* made;   // "" none
    } cases[] = {{"lrlcgimage", "LRLCGImage"}, {"LRLNSImage", "LRLNSImage"}, {"lrlbsapp", "LRLBSApp"},
                 {"LRLBigSurApplication2", ""}, {"LRLayer", ""}};
    for (const auto& c : cases) {
        // These fractions are exact in binary, so they can be compared without a tolerance.
        // displayName and blending are left out on purpose to show their defaults, an empty name
        // and 2.
        auto record = kx::JSONItem::parse(QStringLiteral(R"({"centerX":0.25,"centerY":0.75,"scale":0.5})"));
        record.setValue(QStringLiteral("_class"), QString::fromUtf8(c.tag));
        const auto layer = LRLayer::createFromJSONItem(record);
        if (!*c.made) {
            EXPECT_FALSE(layer) << c.tag;
            continue;
        }
        ASSERT_TRUE(layer) << c.tag;
        EXPECT_EQ(layer->centerX, 0.25);
        EXPECT_EQ(layer->scale, 0.5);
        EXPECT_EQ(layer->displayName, QString());
        EXPECT_EQ(layer->blending, 2);
        EXPECT_EQ(layer->JSONItem().value(QStringLiteral("_class")).toString(), QString::fromUtf8(c.made));
    }
    EXPECT_THROW(LRLayer::createFromJSONItem(kx::JSONItem::parse(QStringLiteral(R"({"centerX":1})"))),
                 kx::KeyNotFoundException);
    // A nil record is reported with its own exception type, distinct from a missing key.
    EXPECT_THROW(LRLayer::createFromJSONItem(kx::JSONItem(nullptr)), kx::NilObjectException);
    // The tag is valid here, so the failure comes from reading the layer's own values: centerY has
    // no default.
    auto noCenterY = kx::JSONItem::parse(QStringLiteral(R"({"_class":"LRLNSImage","centerX":0.1,"scale":3})"));
    EXPECT_THROW(LRLayer::createFromJSONItem(noCenterY), kx::KeyNotFoundException);
}

} // namespace

#include "app/tools/template-icons/temporaryDockIcon.h"

#include "platform/ui/appkit/ApplicationIcon.h"

#include <QGuiApplication>
#include <QIcon>

namespace {

TEST(temporaryDockIcon, showsTheImageWhileItLivesAndDroppingAnyHolderRestoresTheStandardIcon)
{
    const QImage red(32, 32, QImage::Format_ARGB32);
    // Two separate image objects, because the checks below compare pointers, not pixels.
    const auto first = NSImage::fromQImage(red);
    const auto second = NSImage::fromQImage(red);
    // Noted before a holder exists; the cache key identifies the icon, so equality at the end
    // proves the very same icon is back.
    const qint64 standard = QGuiApplication::windowIcon().cacheKey();
    auto holder = std::make_unique<temporaryDockIcon>(first.get());
    EXPECT_EQ(kx::ui::appkit::applicationIconImage(), first.get());
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    auto other = std::make_unique<temporaryDockIcon>(second.get());
    EXPECT_EQ(kx::ui::appkit::applicationIconImage(), second.get());
    // The holders don't form a stack: dropping the first one restores the standard icon although
    // the second still lives and its image was the one shown.
    holder.reset();
    EXPECT_EQ(kx::ui::appkit::applicationIconImage(), nullptr);
    EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), standard);
    // Dropping the remaining holder after the icon was already restored must change nothing.
    other.reset();
    EXPECT_EQ(kx::ui::appkit::applicationIconImage(), nullptr);
}

} // namespace
