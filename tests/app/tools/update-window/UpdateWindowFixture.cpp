/*
 * Gives each update window test its own engine state, bundle and recorders, and takes them down
 * again afterwards. SetUp registers the window factory, makeWindow() lets the shared engine use
 * it, and tests then feed the engine through updateData or a server. The engine's state is static,
 * so it is reset both before and after a test.
 */
#include "tests/app/tools/update-window/UpdateWindowFixture.h"

#include "tests/support/UpdateTestSupport.h"

#include "shared/bridge/Bundle.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/menus/PopupMenu.h"

namespace updatewindowtest {

void UpdateWindowTest::SetUp()
{
    ChromeTest::SetUp();
    kx::ns::UserDefaults::setStandardDomainName(QString::fromLatin1(updatetest::kBundleIdentifier));
    TLUpdateEngineV9::resetSharedState();
    TLUpdateEngineV9::setQuitHandler([this] { ++quits; });
    TLUpdateEngineV9::setBuildDateOverride(kx::DateTime::fromSQLDateTime(QString::fromLatin1(updatetest::kBuildDate), 0.0));
    UpdateAlert::setHandler([this](const UpdateAlert::Alert& alert) { alerts << alert; });
    updatetest::trustTestAuthority();
    record = std::make_unique<kxtest::WorkspaceRecord>(m_sandbox);

    // On failure SetUp returns here, and GoogleTest then skips the test body.
    ASSERT_NO_FATAL_FAILURE(updatetest::installMainBundle(m_sandbox, QStringLiteral("Kestrix"), QStringLiteral("4.0"),
                                                          QStringLiteral("400")));
    TLUpdateEngineV9::setWindowFactory([] { return TLUpdateEngineV9Window::make(); });
}

void UpdateWindowTest::TearDown()
{
    TLUpdateEngineV9::resetSharedState();
    clock.advanceMilliseconds(1);
    // The handler captures this fixture, so it must not outlive it.
    UpdateAlert::setHandler({});
    Foundation::Bundle::setMainExecutablePath({});
    ChromeTest::TearDown();
}

TLUpdateEngineV9Window& UpdateWindowTest::makeWindow()
{
    TLUpdateEngineV9* engine = TLUpdateEngineV9::sharedUpdateWindow();
    m_window = TLUpdateEngineV9Window::ofEngine(engine);
    // A fatal assertion needs a void function, so this one cannot be used here.
    EXPECT_TRUE(m_window);
    updatetest::setMachineFacts(*engine);
    TLUpdateEngineV9::signingPublicKey = QString::fromLatin1(updatetest::publicKeyHex(QStringLiteral("feed")));
    return *m_window;
}

TLUpdateEngineV9Window& UpdateWindowTest::windowShowing(const QJsonArray& items)
{
    TLUpdateEngineV9Window& window = makeWindow();
    // Non-empty updateData makes run() skip the network.
    window.engine().updateData = QString::fromUtf8(updatetest::signPayload(feedText(items)));
    window.engine().run();
    clock.advanceMilliseconds(300);
    return window;
}

QStringList UpdateWindowTest::workspaceActions() const
{
    QStringList actions;
    // An action without arguments keeps a trailing blank.
    for (const kxtest::WorkspaceAction& action : record->actions())
        actions << action.action + QLatin1Char(' ') + action.arguments.join(QLatin1Char(' '));
    return actions;
}

QStringList UpdateWindowTest::rows(const kx::ui::PopupMenu& popup)
{
    QStringList texts;
    for (int i = 0; i < popup.RowCount(); ++i)
        texts << popup.RowValueAt(i);
    return texts;
}

} // namespace updatewindowtest
