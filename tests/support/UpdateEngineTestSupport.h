// A fresh engine state for each test: its own sandbox (HOME and user
// defaults), the shared engine members reset, and a bus that records posts.
#pragma once

#include "app/core/update/TLUpdateEngineV9.h"

#include "shared/kit/NotificationBus.h"

#include "tests/support/Sandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace updatetest {

class RecordingBus : public twNotificationCenter::Bus {
public:
    void send(const QString& name, const kx::Variant& value, const kx::Variant&) override
    {
        posts << name + QStringLiteral("=") + (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void listen(const std::shared_ptr<twNotificationListener>&, const QStringList&) override {}
    void stopListening(const twNotificationListener*) override {}
    QStringList posts;
};

class EngineTest : public kxtest::SandboxTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The update log without its time column.
    static QStringList logLines();
    static bool logHas(const QString& line) { return logLines().contains(line); }

    // An engine with the facts of an arm64 Mac on 14.5 and a build of
    // 2026-06-01 12:00:00 GMT, holding `feed` signed with the feed key.
    void prepare(TLUpdateEngineV9& engine, const QByteArray& feed);

    // The main bundle as Kestrix.app in the sandbox, identified as kBundleIdentifier.
    void installMainBundle();

    static QByteArray feedText(const QJsonArray& items, const QString& bundleIdentifier = kBundleIdentifier);
    // An item that passes every test of the engine above.
    static QJsonObject goodItem(const QString& hash = QStringLiteral("hash-1"));

    static constexpr const char* kBundleIdentifier = "com.tarnwell.kestrix4";
    static constexpr const char* kBuildDate = "2026-06-01 12:00:00";

    std::shared_ptr<RecordingBus> bus;
};

} // namespace updatetest
