// The channels' names and icons: the name table under the switch (absent, off,
// on), one announcement per real change of the switch, and the icons with
// full-colour icons off and on, with and without an App Store application
// and a browser for "https" in the emulated Applications folder.
#include "tests/app/controls/views/ItemViewFixture.h"
#include "tests/support/Program.h"

#include "app/core/channels/channelDisplayInfo.h"

#include "app/core/appkit/AppKitImages.h"
#include "platform/ui/appkit/NSImage.h"

#include "shared/kit/NotificationBus.h"

#include "platform/foundation/UserDefaults.h"

#include <QDir>

namespace {

// Both switches these cases flip live in the standard user defaults, not in the fixture, so a
// value left behind could change what the next case reads.
class ChannelDisplayInfoTest : public kxtest::ItemViewTest {
protected:
    void TearDown() override
    {
        // The keys are removed rather than set to false, because two cases start from an absent
        // key and one of them checks that no object is stored.
        kx::ns::UserDefaults::standard().removeObjectForKey(QStringLiteral("channelDisplayInfo.useAppleNames"));
        kx::ns::UserDefaults::standard().removeObjectForKey(QStringLiteral("Tarnkit.fullColorIconsUse"));
        ItemViewTest::TearDown();
    }
    // An application bundle in the emulated Applications folder with an
    // icon made by png2icns.
    void installApplication(const QString& name, const QString& identifier, const QString& urlScheme = {})
    {
        const QString bundle = m_sandbox.root() + QStringLiteral("/Applications/") + name + QStringLiteral(".app");
        // mkpath makes the missing parent folders too, so Contents exists for Info.plist as well.
        // It must run before the two programs below, which write into these folders.
        QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"));
        const QString png = m_sandbox.path(name + QStringLiteral(".png"));
        QImage picture(128, 128, QImage::Format_ARGB32);
        picture.fill(Qt::darkGreen);
        // A failed ASSERT here leaves only this helper. The calling case is marked as failed but
        // runs on.
        ASSERT_TRUE(picture.save(png));
        // png2icns takes the output file first and the picture second.
        ASSERT_TRUE(kxtest::runProgram(QStringLiteral("png2icns"),
                                       {bundle + QStringLiteral("/Contents/Resources/icon.icns"), png})
                        .ok());
        // The fragment starts with a comma because it is spliced in after the last fixed entry of
        // the dictionary. With "https" it adds a CFBundleURLTypes entry for that one scheme; with
        // no scheme it adds nothing.
        const QString types = urlScheme.isEmpty() ? QString()
                                                  : QStringLiteral(", 'CFBundleURLTypes': [{'CFBundleURLSchemes': ['%1']}]")
                                                        .arg(urlScheme);
        // The path and the identifier travel as sys.argv[1] and sys.argv[2], so they need no
        // quoting inside the Python text. The scheme is pasted into that text.
        ASSERT_TRUE(kxtest::runProgram(QStringLiteral("python3"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("import plistlib,sys; plistlib.dump({'CFBundleIdentifier': sys.argv[2], "
                                                       "'CFBundleIconFile': 'icon', 'CFBundleExecutable': 'x'%1}, "
                                                       "open(sys.argv[1], 'wb'))")
                                            .arg(types),
                                        bundle + QStringLiteral("/Contents/Info.plist"), identifier})
                        .ok());
    }
    // Writes the preference directly. The cases ask for icons straight afterwards, without a turn
    // of the event loop, so the new value has to count at the next call.
    static void fullColour(bool on)
    {
        (void)kx::ns::UserDefaults::standard().setBool(on, QStringLiteral("Tarnkit.fullColorIconsUse"));
    }
};

TEST_F(ChannelDisplayInfoTest, NamesFollowTheSwitch)
{
    using namespace channelDisplayInfo;
    // A lambda, so that each comparison asks all six functions again after the switch has moved:
    // the three short names first, then the three long ones.
    const auto all = [] {
        return QStringList{websiteChannelNameShort(), appStoreChannelNameShort(), developerChannelNameShort(),
                           websiteChannelNameLong(), appStoreChannelNameLong(), developerChannelNameLong()};
    };
    const QStringList own{"Website Release", "Mac App Store", "Development",
                          "Website Deployment", "Mac App Store Submission", "Development Release"};
    // Apple's names have a single form, so the long half repeats the short half, unlike the table
    // above.
    const QStringList apple{"Developer ID", "Apple Distribution", "Apple Developer",
                            "Developer ID", "Apple Distribution", "Apple Developer"};
    EXPECT_EQ(all(), own) << "absent reads as off";
    setUseAppleNames(true);
    EXPECT_EQ(all(), apple);
    setUseAppleNames(false);
    EXPECT_EQ(all(), own);
}

TEST_F(ChannelDisplayInfoTest, OnlyARealChangeIsStoredAndAnnounced)
{
    struct Counter : twNotificationListener {
        int seen = 0;
        void notificationReceived(const QString&, const kx::Variant&, const kx::Variant&) override { ++seen; }
    };
    auto counter = std::make_shared<Counter>();
    twNotificationCenter::listen(counter, {channelDisplayInfo::kUseAppleNamesChanged});
    // The absent key already reads as off, so setting off is no change and the key must stay
    // absent.
    channelDisplayInfo::setUseAppleNames(false);
    EXPECT_FALSE(kx::ns::UserDefaults::standard().objectForKey(QStringLiteral("channelDisplayInfo.useAppleNames")))
        << "the same value writes nothing";
    // Off to on counts one, on to on counts none, on to off counts one: two announcements in all.
    channelDisplayInfo::setUseAppleNames(true);
    channelDisplayInfo::setUseAppleNames(true);
    channelDisplayInfo::setUseAppleNames(false);
    // Leaves time for announcements that arrive through the event loop, so a surplus one would be
    // counted too.
    run(40);
    EXPECT_EQ(counter->seen, 2);
}

// Which image an icon is: a symbol's name, a named image's name, else the
// file the workspace read it from (its description).
QString which(kx::ns::Object* icon)
{
    // The cast gives null for a null icon as well as for an object of another class, so both read
    // as "none".
    auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(icon);
    if (!image)
        return QStringLiteral("none");
    if (!image->symbolName().isEmpty())
        return QStringLiteral("symbol ") + image->symbolName();
    if (!image->name().isEmpty())
        return QStringLiteral("named ") + image->name();
    // The word does not say which file. The cases tell applications apart by what is installed at
    // that moment.
    return QStringLiteral("file");
}

TEST_F(ChannelDisplayInfoTest, IconsFollowTheStyleAndWhatIsInstalled)
{
    using namespace channelDisplayInfo;
    // Symbols while full-colour icons are off, whatever is installed.
    installApplication(QStringLiteral("App Store"), QStringLiteral("com.apple.AppStore"));
    // The App Store application is already installed here, so the plain symbol shows that the
    // style is looked at before the folder.
    EXPECT_EQ(which(websiteChannelIcon()), QStringLiteral("symbol safari"));
    EXPECT_EQ(which(appStoreChannelIcon()), QStringLiteral("symbol applelogo"));
    EXPECT_EQ(which(developerChannelIcon()), QStringLiteral("symbol ladybug"));

    fullColour(true);
    EXPECT_EQ(which(appStoreChannelIcon()), QStringLiteral("file")) << "the App Store application's own icon";
    EXPECT_EQ(which(websiteChannelIcon()), QStringLiteral("symbol safari")) << "no browser for https";
    // Compared by kind and name through which(), not by address. The line after it rules out that
    // both sides are merely the ladybug symbol.
    EXPECT_EQ(which(developerChannelIcon()), which(AppKit::NSImage_withName(QStringLiteral("NSImageNameComputer"))));
    EXPECT_NE(which(developerChannelIcon()), QStringLiteral("symbol ladybug"));

    // Installed between two calls: the website icon must change at the next call, so an earlier
    // "no browser" answer may not be kept.
    installApplication(QStringLiteral("Browser"), QStringLiteral("com.example.browser"), QStringLiteral("https"));
    EXPECT_EQ(which(websiteChannelIcon()), QStringLiteral("file")) << "the browser's own icon";

    QDir(m_sandbox.root() + QStringLiteral("/Applications/App Store.app")).removeRecursively();
    EXPECT_EQ(which(appStoreChannelIcon()), QStringLiteral("symbol applelogo")) << "no App Store application";
    // The browser is still installed, yet switching the style off brings the symbol back.
    fullColour(false);
    EXPECT_EQ(which(websiteChannelIcon()), QStringLiteral("symbol safari"));
}

} // namespace
