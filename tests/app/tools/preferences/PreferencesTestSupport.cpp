/*
 * Gives each test built on it an emulated world and the means to move it by hand. SetUp starts the
 * GUI services, builds an application bundle in the sandbox, points the main executable into it
 * and wires PreferencesShell to the data folder and tools-check code; TearDown closes a window
 * left open and then takes the global pieces away. Posted names travel from the bus through
 * Recorder into m_posted, but not before deliver fires the bus. Time moves through m_clock, which
 * closeNow uses to finish a fade. storedDefaults reads the preferences file itself, so a check
 * sees what reached the disk.
 */
#include "tests/app/tools/preferences/PreferencesTestSupport.h"

#include "app/tools/preferences/PreferencesShell.h"
#include "app/tools/preferences/helperSelectorMenu.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/appkit/AppServices.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/shell/AppDataFolder.h"
#include "app/shell/quickToolCheck.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accounts/ASKeychain.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/RememberedValues.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Volume.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include "tests/app/submission/accounts/MemoryKeychain.h"
#include "tests/support/Plistlib.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace kxtest {

namespace {

class Recorder : public twNotificationListener {
public:
    // Keeps a reference, so the list has to outlive the recorder: m_posted is declared before
    // m_recorder in the fixture, and TearDown resets the recorder early.
    explicit Recorder(QStringList& posted) : m_posted(posted) {}
    void notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&) override { m_posted << name; }

private:
    QStringList& m_posted;
};

} // namespace

void PreferencesTest::SetUp()
{
    GuiTest::SetUp();
    m_clock = std::make_unique<kx::ManualClock>();
    kx::ui::appkit::install();
    AppKit::registerGuiServices();
    AppKit::init();
    RadoCanvasDelegates::init();
    Tarnkit::installInteractionDialogs();
    m_bus = twNotificationCenter::installBus();
    m_keychain = std::make_shared<MemoryKeychain>();
    ASAccount::resetForTesting();
    ASKeychain::setStore(m_keychain);

    m_ownCopy = makeCopy(m_sandbox.root() + QStringLiteral("/Applications/Kestrix.app"), QStringLiteral("4.2"),
                         QStringLiteral("420"));
    Foundation::Bundle::setMainExecutablePath(m_ownCopy + QStringLiteral("/Contents/MacOS/Kestrix"));
    // The executable path has to be set first: what was remembered is dropped and Foundation is
    // started with the new bundle in place.
    kx::remembered::forgetAll();
    Foundation::init();
    // A global that a test may set to false; setting it here keeps that from reaching the next
    // one.
    Tarnkit::operatingSystemisAtLeastBigSur = true;

    PreferencesShell& shell = PreferencesShell::instance();
    shell.dataFolder = [] { return AppDataFolder::dataFolder(); };
    shell.setDataFolder = [](const kx::FileItem& folder) { AppDataFolder::setDataFolder(folder); };
    shell.upgradeDocumentStructure = [](QString& reason) { return AppDataFolder::upgradeDocumentStructure(reason); };
    shell.quickToolCheckIgnore = [] { return quickToolCheck::ignore(); };
    shell.setQuickToolCheckIgnore = [](bool ignore) { quickToolCheck::setIgnore(ignore); };
    // Looks the window up at each call, so a test can change m_documentWindows while a window is
    // open.
    shell.isDocumentWindow = [this](const kx::ui::Window& window) { return m_documentWindows.contains(&window); };

    m_recorder = std::make_shared<Recorder>(m_posted);
    twNotificationCenter::listen(m_recorder, {Preferences::kFullColorIcons, Preferences::kAccountChanged,
                                              Preferences::kDataFolderMoved, QStringLiteral("TWSidebarTintValueChanged")});
}

void PreferencesTest::TearDown()
{
    // Closed first, while the clock, the bus and the shell it may use are still in place.
    if (Preferences* open = Preferences::open())
        closeNow(*open);
    helperSelectorMenu::setCopyLister({});
    kx::system::Volume::setQueryFault({});
    kx::FileItem::setFaultHook({});
    Tarnkit::animationDisabledForApplication(false);
    PreferencesShell::reset();
    ASKeychain::setStore(nullptr);
    ASAccount::resetForTesting();
    m_recorder.reset();
    twNotificationCenter::setBus(nullptr);
    Tarnkit::removeInteractionDialogs();
    Foundation::Bundle::setMainExecutablePath({});
    kx::remembered::forgetAll();
    GuiTest::TearDown();
    m_clock.reset();
}

void PreferencesTest::closeNow(Preferences& window)
{
    window.Close();
    // 400 ms runs a fade to its end; a window that closed at once is not affected.
    m_clock->advanceMilliseconds(400);
}

QString PreferencesTest::makeCopy(const QString& path, const QString& shortVersion, const QString& build, bool withHelper)
{
    QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
    QFile(path + QStringLiteral("/Contents/MacOS/Kestrix")).open(QIODevice::WriteOnly);
    if (withHelper) {
        QDir().mkpath(path + QStringLiteral("/Contents/Helpers"));
        QFile helper(path + QStringLiteral("/Contents/Helpers/kxhelper"));
        helper.open(QIODevice::WriteOnly);
        helper.write("#!/bin/sh\n");
    }
    // The versions are pasted between single quotes, so they must hold none themselves: 4.2 and
    // 420 become '4.2' and '420'.
    EXPECT_TRUE(plistlib::write(path + QStringLiteral("/Contents/Info.plist"),
                                QStringLiteral("{'CFBundleIdentifier': 'com.tarnwell.kestrix4RG2', 'CFBundleName': 'Kestrix', "
                                               "'CFBundleExecutable': 'Kestrix', 'CFBundleShortVersionString': '")
                                    + shortVersion + QStringLiteral("', 'CFBundleVersion': '") + build + QStringLiteral("'}")));
    return path;
}

std::shared_ptr<Preferences> PreferencesTest::openWindow()
{
    Preferences::showWindow();
    return Preferences::shared();
}

void PreferencesTest::deliver()
{
    // A listener may post again while it is served, hence more than one round; the limit of four
    // keeps endless reposting from hanging the test.
    for (int round = 0; round < 4 && m_bus->queuedCount() > 0; ++round)
        m_bus->timerFired();
}

QJsonObject PreferencesTest::storedDefaults() const
{
    const QString file = m_sandbox.home() + QStringLiteral("/Library/Preferences/") + kx::ns::UserDefaults::standardDomainName()
                         + QStringLiteral(".plist");
    // No file yet means nothing stored: the empty object lets callers ask contains().
    if (!QFile::exists(file))
        return {};
    return plistlib::read(file).toObject();
}

} // namespace kxtest
