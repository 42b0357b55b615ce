// The About window on a bundle of the test's own: the menu item, the version
// line, the credits (.rtfd before .rtf, an unreadable one), the layout rule,
// one window, and the close with and without its fade.
#include "app/tools/diagnostics/TWLargeAboutBox.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/core/appkit/AppServices.h"
#include "app/core/kit/AnimationPreferences.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RememberedValues.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/MenuItem.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/Plistlib.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace kxtest {
namespace {

// Short enough to keep the window at its least height of 324. Its words "Tarnwell team" also serve
// the package test, which looks for them to prove that this file was passed over.
const QByteArray kShortCredits = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0\\fs24 Made by the Tarnwell team.}";
const QByteArray kRtfdCredits = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0\\fs24 From the package.}";

// The window takes its texts from the main bundle, so the fixture builds a small bundle in the
// sandbox and points Foundation at it. That path, the remembered values and the animation and
// honeycomb switches belong to the whole process, which is why TearDown puts each of them back for
// the next test.
class AboutBoxTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        AppKit::registerAppServices();
        m_bundle = m_sandbox.path(QStringLiteral("Kestrix.app"));
        QDir().mkpath(m_bundle + QStringLiteral("/Contents/MacOS"));
        QDir().mkpath(resources());
        // Opening for writing creates an empty file, and the temporary closes it again at the end
        // of the statement. Only the path matters, as nothing here runs it.
        QFile(m_bundle + QStringLiteral("/Contents/MacOS/Kestrix")).open(QIODevice::WriteOnly);
        setInfo(QStringLiteral("'2.1'"), QStringLiteral("'2105'"));
    }
    void TearDown() override
    {
        // A test may end, or fail, with its window still open. Asking as if quitting comes first,
        // so that Close does not start a fade whose end would fall after this test.
        if (TWLargeAboutBox* open = TWLargeAboutBox::open())
            open->Event_CancelClose(true), open->Close();
        Tarnkit::animationDisabledForApplication(false);
        Tarnkit::setBackgroundTextureUseHoneyComb(true);
        Foundation::Bundle::setMainExecutablePath({});
        kx::remembered::forgetAll();
        GuiTest::TearDown();
    }
    QString resources() const { return m_bundle + QStringLiteral("/Contents/Resources"); }
    // The bundle's Info.plist with these version values (Python, None: absent).
    void setInfo(const QString& shortVersion, const QString& build)
    {
        // A Python dict literal, left open here so that the version keys can be added and closed
        // by the brace at the write. The callers pass the values with their own quotes: "'2.1'"
        // becomes 'CFBundleShortVersionString': '2.1'. "None" leaves the key out altogether, which
        // is a different case from an empty string.
        QString value = QStringLiteral("{'CFBundleIdentifier': 'com.tarnwell.kestrix4RG2', 'CFBundleName': 'Kestrix', "
                                       "'CFBundleExecutable': 'Kestrix', 'NSHumanReadableCopyright': "
                                       "'Copyright © 2026 Tarnwell. All rights reserved.'");
        if (shortVersion != QStringLiteral("None"))
            value += QStringLiteral(", 'CFBundleShortVersionString': ") + shortVersion;
        if (build != QStringLiteral("None"))
            value += QStringLiteral(", 'CFBundleVersion': ") + build;
        // A failed assertion returns from setInfo only; the test that called it goes on.
        ASSERT_TRUE(plistlib::write(m_bundle + QStringLiteral("/Contents/Info.plist"), value + QLatin1Char('}')));
        // The path is set and the remembered values dropped after the plist is on disk, so a test
        // can call setInfo a second time and get the new values.
        Foundation::Bundle::setMainExecutablePath(m_bundle + QStringLiteral("/Contents/MacOS/Kestrix"));
        kx::remembered::forgetAll();
        // The kit's standard defaults, which the honeycomb switch reads.
        Foundation::init();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        // Making the parent folder first also lets a test write inside a package, as with
        // Credits.rtfd/TXT.rtf, where the package is itself a folder.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Works the layout out again from the heights the labels report, so it holds for any font. A
    // column of 200 gives a height of 324, the name at 62 and the icon at 66; a column of 500
    // gives 540, 20 and 116.
    static void expectLaidOut(TWLargeAboutBox& box)
    {
        // The version follows the name without a gap; the two sixes are the gaps above and below
        // the credits.
        const int column = box.appName()->height() + box.appVersion()->height() + 6 + box.credits()->height() + 6
                           + box.appCopyright()->height();
        // The 40 is a margin of 20 above and below the column, so the window grows once the column
        // passes 284.
        EXPECT_EQ(box.height(), std::max(324, column + 40));
        EXPECT_EQ(box.appName()->top(), (box.height() - column) / 2);
        EXPECT_EQ(box.appVersion()->top(), box.appName()->top() + box.appName()->height());
        EXPECT_EQ(box.credits()->top(), box.appVersion()->top() + box.appVersion()->height() + 6);
        EXPECT_EQ(box.appCopyright()->top(), box.credits()->top() + box.credits()->height() + 6);
        // A third of the free height lies above the icon, but never less than 66. At 324 the third
        // is only 44, so 66 applies; the third takes over when the window is higher than 390.
        EXPECT_EQ(box.appIcon()->top(), std::max((box.height() - 192) / 3, 66));
        EXPECT_EQ(box.appIcon()->left(), 49);
        EXPECT_EQ(box.appName()->left(), 274);
    }

    QString m_bundle;
};

TEST_F(AboutBoxTest, TheMenuItemOpensOneWindowWithTheBundlesTexts)
{
    kx::ui::MenuItem item;
    TWLargeAboutBox::setMenuItem(&item);
    EXPECT_EQ(TWLargeAboutBox::menuItem(), &item);
    EXPECT_EQ(item.Text(), QStringLiteral("About ") + Tarnkit::infoLocalizedAppName());
    // The credits have to be in place before the item is chosen, because the window reads them
    // while it is being made.
    write(resources() + QStringLiteral("/Credits.rtf"), kShortCredits);

    EXPECT_TRUE(item.Event_Action());
    TWLargeAboutBox* box = TWLargeAboutBox::open();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->visible());
    EXPECT_EQ(box->title(), QStringLiteral("About ") + Tarnkit::infoLocalizedAppName());
    EXPECT_TRUE(box->titlebarAppearsTransparent());
    EXPECT_EQ(box->titleVisibility(), 1);
    EXPECT_TRUE(box->fullSizeContent());
    EXPECT_TRUE(box->movableByBackground());
    EXPECT_TRUE(box->closeButton());
    EXPECT_FALSE(box->minimizeButton());
    EXPECT_EQ(box->animationBehavior(), 5);
    EXPECT_EQ(box->appName()->text(), Tarnkit::infoLocalizedAppName());
    EXPECT_EQ(box->appCopyright()->text(), QStringLiteral("Copyright © 2026 Tarnwell. All rights reserved."));
    // The window adds the hyphen and the architecture itself; versionText gives only the part
    // before them.
    EXPECT_EQ(box->appVersion()->text(), QStringLiteral("Version 2.1 (2105) - ") + Tarnkit::infoArchitecture(true));
    EXPECT_EQ(box->credits()->text(), QStringLiteral("Made by the Tarnwell team."));
    // Short content: 324 high, the column centred, the icon at 66.
    EXPECT_EQ(box->height(), 324);
    // This alone would also accept a taller window, as it works from the reported heights, so the
    // exact 324 is checked separately above.
    expectLaidOut(*box);
    EXPECT_TRUE(hasContent(screenshot(box->widget(), QStringLiteral("about-window"))));

    // Chosen again: the same window, its layout kept.
    const int top = box->appName()->top();
    // One pixel off serves as a mark: laying the window out again would move the name back to
    // where it was.
    box->appName()->setTop(top + 1);
    EXPECT_TRUE(item.Event_Action());
    EXPECT_EQ(TWLargeAboutBox::open(), box);
    EXPECT_EQ(box->appName()->top(), top + 1);
}

TEST_F(AboutBoxTest, VersionLinesCreditsAndTheTallLayout)
{
    // A missing short version leaves the build number standing alone, while a missing build keeps
    // its empty parentheses.
    EXPECT_EQ(TWLargeAboutBox::versionText(QStringLiteral("2.1"), QStringLiteral("2105")), QStringLiteral("Version 2.1 (2105)"));
    EXPECT_EQ(TWLargeAboutBox::versionText({}, QStringLiteral("2105")), QStringLiteral("Version 2105"));
    EXPECT_EQ(TWLargeAboutBox::versionText({}, {}), QStringLiteral("Version "));
    EXPECT_EQ(TWLargeAboutBox::versionText(QStringLiteral("2.1"), {}), QStringLiteral("Version 2.1 ()"));

    // Both missing: two blanks before the hyphen; no credits: an empty area.
    setInfo(QStringLiteral("None"), QStringLiteral("None"));
    auto box = TWLargeAboutBox::shared();
    EXPECT_EQ(box->appVersion()->text(), QStringLiteral("Version  - ") + Tarnkit::infoArchitecture(true));
    EXPECT_EQ(box->credits()->text(), QString());
    expectLaidOut(*box);
    // Closed as if quitting, the window is gone at once. With the handle dropped too, the next
    // shared() makes a new window that reads the changed bundle instead of returning this one.
    box->Event_CancelClose(true);
    box->Close();
    box.reset();

    // Both credits files: only the package is read. Long credits make the
    // window taller, the column starting 20 from the top.
    setInfo(QStringLiteral("'2.1'"), QStringLiteral("'2105'"));
    QByteArray lines = "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0\\fs24 From the package.";
    // RTF counts font sizes in half points, so this is 12 point text. With the first line it makes
    // 41 lines, well over the 284 a column may take before the window grows.
    for (int i = 0; i < 40; ++i)
        lines += "\\par Contributor " + QByteArray::number(i);
    write(resources() + QStringLiteral("/Credits.rtfd/TXT.rtf"), lines + "}");
    write(resources() + QStringLiteral("/Credits.rtf"), kShortCredits);
    box = TWLargeAboutBox::shared();
    EXPECT_TRUE(box->credits()->text().startsWith(QStringLiteral("From the package.")));
    EXPECT_FALSE(box->credits()->text().contains(QStringLiteral("Tarnwell team")));
    EXPECT_GT(box->height(), 324);
    // Once the height is the column plus 40, half of what is left over is exactly 20.
    EXPECT_EQ(box->appName()->top(), 20);
    expectLaidOut(*box);
    box->Show();
    screenshot(box->widget(), QStringLiteral("about-window-long"));
}

TEST_F(AboutBoxTest, AnUnreadableCreditsFileIsToldAndTheWindowStillOpens)
{
    write(resources() + QStringLiteral("/Credits.rtf"), "not a styled text");
    // The answer is set up beforehand because the message comes up inside shared(), before the
    // test gets control back.
    interaction().press(kx::MessageDialog::Button::Action);
    auto box = TWLargeAboutBox::shared();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs()[0].message, QStringLiteral("Unable to open the file \"Credits.rtf."));
    EXPECT_FALSE(box->visible());
    box->Show();
    EXPECT_TRUE(box->visible());
    expectLaidOut(*box);
}

TEST_F(AboutBoxTest, ClosingFadesWhileTheIconGrowsUnlessQuittingOrAnimationIsOff)
{
    // The fade runs on this clock, so nothing moves on until the test advances it, and the state
    // in mid-fade can be checked without waiting.
    kx::ManualClock clock;
    auto box = TWLargeAboutBox::shared();
    box->Show();
    // False means the close is put off, not refused: the window stays open until the fade has
    // ended.
    EXPECT_FALSE(box->Close());
    EXPECT_FALSE(box->isClosed());
    EXPECT_EQ(box->appIcon()->width(), 512);
    EXPECT_EQ(box->appIcon()->height(), 512);
    EXPECT_EQ(box->appIcon()->left(), (600 - 512) / 2);
    // The grown icon is higher than a short window, so its top is negative: at 324 it is (324 -
    // 512) / 2 = -94.
    EXPECT_EQ(box->appIcon()->top(), (box->height() - 512) / 2);
    clock.advanceMilliseconds(400);
    EXPECT_TRUE(box->isClosed());
    // The test still holds the window here, so it is the close that clears open(), not the last
    // handle going away.
    EXPECT_EQ(TWLargeAboutBox::open(), nullptr);
    box.reset();

    // Quitting: at once, the icon as it was.
    box = TWLargeAboutBox::shared();
    box->Show();
    // True says the program is quitting. The answer false lets the close go ahead, and the icon
    // keeps its 192.
    EXPECT_FALSE(box->Event_CancelClose(true));
    EXPECT_EQ(box->appIcon()->width(), 192);
    box->Close();
    clock.advanceMilliseconds(400);
    box.reset();

    // Animation off: no fade, the behaviour none.
    Tarnkit::animationDisabledForApplication(true);
    box = TWLargeAboutBox::shared();
    EXPECT_EQ(box->animationBehavior(), 2);
    box->Show();
    EXPECT_TRUE(box->Close());
    EXPECT_TRUE(box->isClosed());
    EXPECT_EQ(box->appIcon()->width(), 192);
}

TEST_F(AboutBoxTest, TheCloseCommandClosesItWithTheFade)
{
    kx::ManualClock clock;
    auto box = TWLargeAboutBox::shared();
    box->Show();
    kx::ui::MenuItem item(QStringLiteral("Close"));
    item.setName(QStringLiteral("FileClose"));
    EXPECT_TRUE(box->handlesMenu(QStringLiteral("FileClose")));
    // The command takes the same way as Close: the icon is at its full size at once, but the
    // window counts as closed only after the fade.
    EXPECT_TRUE(box->menuAction(item));
    EXPECT_EQ(box->appIcon()->width(), 512) << "the icon grows as the window fades";
    clock.advanceMilliseconds(400);
    EXPECT_TRUE(box->isClosed());
    EXPECT_EQ(TWLargeAboutBox::open(), nullptr);
}

TEST_F(AboutBoxTest, TheHoneycombFillsTheBackgroundOnlyWhenSwitchedOn)
{
    // Distinct colours in an empty corner below the icon, left of the texts.
    auto coloursInCorner = [](const QImage& shot) {
        const QImage image = shot.convertToFormat(QImage::Format_RGB32);
        QSet<QRgb> colours;
        // The patch is 40 by 36 pixels and keeps 4 away from the window's edges. The icon starts
        // at 49 and ends at 66 + 192 = 258, while the patch starts at 324 - 40 = 284 and stops
        // before 44, so it holds background only.
        for (int y = image.height() - 40; y < image.height() - 4; ++y)
            for (int x = 4; x < 44; ++x)
                colours.insert(image.pixel(x, y));
        return colours.size();
    };
    const struct {
        bool honeycomb;
        const char* shot;
    } cases[] = {{true, "about-honeycomb"}, {false, "about-plain"}};
    for (const auto& c : cases) {
        Tarnkit::setBackgroundTextureUseHoneyComb(c.honeycomb);
        auto box = TWLargeAboutBox::shared();
        box->Show();
        const QImage shot = screenshot(box->widget(), QString::fromLatin1(c.shot));
        // A null image has no pixels to count, so the test stops before the lambda reads from it.
        ASSERT_FALSE(shot.isNull());
        if (c.honeycomb)
            EXPECT_GT(coloursInCorner(shot), 1) << "the texture's cells and their edges";
        else
            EXPECT_EQ(coloursInCorner(shot), 1) << "the window's plain background";
        // Each round needs a window made under its own setting, so this one is closed without a
        // fade before the next shared().
        box->Event_CancelClose(true);
        box->Close();
    }
}

} // namespace
} // namespace kxtest
