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

inline constexpr const char* kBundleIdentifier = "com.tarnwell.kestrix4";
inline constexpr const char* kBuildDate = "2026-06-01 12:00:00";

// The update log without its time column.
QStringList logLines();
QByteArray feedText(const QJsonArray& items, const QString& bundleIdentifier = QString::fromLatin1(kBundleIdentifier));
// An item that passes every test of an engine given the facts below.
QJsonObject goodItem(const QString& hash = QStringLiteral("hash-1"));
// The facts of an arm64 Mac on 14.5 and a build of 2026-06-01 12:00:00 GMT,
// for an app identified as kBundleIdentifier.
void setMachineFacts(TLUpdateEngineV9& engine);
// The main bundle as Kestrix.app in `sandbox`, identified as kBundleIdentifier;
// the name and versions are written only when given.
void installMainBundle(const kxtest::Sandbox& sandbox, const QString& name = {}, const QString& shortVersion = {},
                       const QString& version = {});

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

    static bool logHas(const QString& line) { return logLines().contains(line); }

    // An engine with the machine facts above, holding `feed` signed with
    // the feed key.
    void prepare(TLUpdateEngineV9& engine, const QByteArray& feed);

    void installMainBundle() { updatetest::installMainBundle(sandbox()); }

    std::shared_ptr<RecordingBus> bus;
};

} // namespace updatetest
