#include "tests/app/tools/update-window/UpdateWindowFixture.h"

#include "app/core/update/UpdateFeedShape.h"

#include "tests/support/UpdateTestSupport.h"

#include "shared/bridge/Bundle.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace updatewindowtest {

namespace {
constexpr const char* kBundleIdentifier = "com.tarnwell.kestrix4";
constexpr const char* kBuildDate = "2026-06-01 12:00:00";
} // namespace

void UpdateWindowTest::SetUp()
{
    ChromeTest::SetUp();
    kx::ns::UserDefaults::setStandardDomainName(QString::fromLatin1(kBundleIdentifier));
    TLUpdateEngineV9::resetSharedState();
    TLUpdateEngineV9::setQuitHandler([this] { ++quits; });
    TLUpdateEngineV9::setBuildDateOverride(kx::DateTime::fromSQLDateTime(QString::fromLatin1(kBuildDate), 0.0));
    UpdateAlert::setHandler([this](const UpdateAlert::Alert& alert) { alerts << alert; });
    updatetest::trustTestAuthority();
    record = std::make_unique<kxtest::WorkspaceRecord>(m_sandbox);

    const QString contents = m_sandbox.path(QStringLiteral("Kestrix.app/Contents"));
    QDir().mkpath(contents + QStringLiteral("/MacOS"));
    QFile plist(contents + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.tarnwell.kestrix4</string>
<key>CFBundleName</key><string>Kestrix</string>
<key>CFBundleShortVersionString</key><string>4.0</string><key>CFBundleVersion</key><string>400</string></dict></plist>
)");
    plist.close();
    Foundation::Bundle::setMainExecutablePath(contents + QStringLiteral("/MacOS/Kestrix"));
    TLUpdateEngineV9::setWindowFactory([] { return TLUpdateEngineV9Window::make(); });
}

void UpdateWindowTest::TearDown()
{
    TLUpdateEngineV9::resetSharedState();
    clock.advanceMilliseconds(1);
    UpdateAlert::setHandler({});
    Foundation::Bundle::setMainExecutablePath({});
    ChromeTest::TearDown();
}

TLUpdateEngineV9Window& UpdateWindowTest::makeWindow()
{
    TLUpdateEngineV9* engine = TLUpdateEngineV9::sharedUpdateWindow();
    m_window = TLUpdateEngineV9Window::ofEngine(engine);
    EXPECT_TRUE(m_window);
    engine->appBundleIdentifier = QString::fromLatin1(kBundleIdentifier);
    engine->systemCPUArchitecture = QStringLiteral("arm64");
    engine->systemOperatingVersion = {14, 5, 0};
    engine->buildDateTotalSeconds = *UpdateFeedShape::gmtSeconds(QString::fromLatin1(kBuildDate));
    TLUpdateEngineV9::signingPublicKey = QString::fromLatin1(updatetest::publicKeyHex(QStringLiteral("feed")));
    return *m_window;
}

TLUpdateEngineV9Window& UpdateWindowTest::windowShowing(const QJsonArray& items)
{
    TLUpdateEngineV9Window& window = makeWindow();
    window.engine().updateData = QString::fromUtf8(updatetest::signPayload(feedText(items)));
    window.engine().run();
    clock.advanceMilliseconds(300);
    return window;
}

QByteArray UpdateWindowTest::feedText(const QJsonArray& items)
{
    QJsonObject feed{{"bundleIdentifier", kBundleIdentifier}, {"f", 9}, {"items", items}};
    return QJsonDocument(feed).toJson(QJsonDocument::Compact);
}

QJsonObject UpdateWindowTest::goodItem(const QString& hash)
{
    return QJsonObject{{"h", hash},
                       {"v", "4.1"},
                       {"i", "# What's new"},
                       {"t", 3},
                       {"a", QJsonArray{"x86_64", "arm64"}},
                       {"d", "2026-07-01 10:00:00"},
                       {"b", "2026-07-01 09:00:00"},
                       {"m", "11.0"}};
}

QStringList UpdateWindowTest::logLines()
{
    QStringList lines;
    for (const QString& line : TLUpdateEngineV9::updateLog())
        lines << line.mid(line.indexOf(QStringLiteral("  ")) + 2);
    return lines;
}

QStringList UpdateWindowTest::workspaceActions() const
{
    QStringList actions;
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
