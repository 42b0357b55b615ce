#include "tests/support/UpdateEngineTestSupport.h"

#include "app/core/update/UpdateFeedShape.h"

#include "tests/support/UpdateTestSupport.h"

#include "shared/bridge/Bundle.h"

#include "platform/foundation/UserDefaults.h"

#include <QDir>
#include <QFile>

namespace updatetest {

void EngineTest::SetUp()
{
    kxtest::SandboxTest::SetUp();
    kx::ns::UserDefaults::setStandardDomainName(QString::fromLatin1(kBundleIdentifier));
    TLUpdateEngineV9::resetSharedState();
    TLUpdateEngineV9::setQuitHandler([] {});
    bus = std::make_shared<RecordingBus>();
    twNotificationCenter::setBus(bus);
    trustTestAuthority();
}

void EngineTest::TearDown()
{
    Foundation::Bundle::setMainExecutablePath({});
    twNotificationCenter::setBus(nullptr);
    TLUpdateEngineV9::resetSharedState();
    kxtest::SandboxTest::TearDown();
}

void EngineTest::prepare(TLUpdateEngineV9& engine, const QByteArray& feed)
{
    setMachineFacts(engine);
    engine.fileSync().signingPublicKey = kx::MemoryBlock::fromBytes(publicKeyHex(QStringLiteral("feed")));
    engine.updateData = QString::fromUtf8(signPayload(feed));
}

QStringList logLines()
{
    QStringList lines;
    for (const QString& line : TLUpdateEngineV9::updateLog())
        lines << line.mid(line.indexOf(QStringLiteral("  ")) + 2);
    return lines;
}

QByteArray feedText(const QJsonArray& items, const QString& bundleIdentifier)
{
    QJsonObject feed{{"bundleIdentifier", bundleIdentifier}, {"f", 9}, {"items", items}};
    return QJsonDocument(feed).toJson(QJsonDocument::Compact);
}

QJsonObject goodItem(const QString& hash)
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

void setMachineFacts(TLUpdateEngineV9& engine)
{
    engine.appBundleIdentifier = QString::fromLatin1(kBundleIdentifier);
    engine.systemCPUArchitecture = QStringLiteral("arm64");
    engine.systemOperatingVersion = {14, 5, 0};
    engine.buildDateTotalSeconds = *UpdateFeedShape::gmtSeconds(QString::fromLatin1(kBuildDate));
}

void installMainBundle(const kxtest::Sandbox& sandbox, const QString& name, const QString& shortVersion,
                       const QString& version)
{
    QByteArray keys = "<key>CFBundleIdentifier</key><string>" + QByteArray(kBundleIdentifier) + "</string>";
    const auto addKey = [&keys](const char* key, const QString& value) {
        if (!value.isEmpty())
            keys += "<key>" + QByteArray(key) + "</key><string>" + value.toUtf8() + "</string>";
    };
    addKey("CFBundleName", name);
    addKey("CFBundleShortVersionString", shortVersion);
    addKey("CFBundleVersion", version);

    const QString contents = sandbox.path("Kestrix.app/Contents");
    QDir().mkpath(contents + "/MacOS");
    QFile plist(contents + "/Info.plist");
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>)" + keys + "</dict></plist>\n");
    plist.close();
    Foundation::Bundle::setMainExecutablePath(contents + "/MacOS/Kestrix");
}

} // namespace updatetest
