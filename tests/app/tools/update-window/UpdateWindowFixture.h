// What the update window's tests share: the AppKit start-up of the chrome
// tests, a fresh engine state with the sandbox's user defaults, the main
// bundle installed as Kestrix.app, the quit handler and the alert box
// recorded, the workspace's actions recorded, and a window made as the
// window registry makes it.
#pragma once

#include "app/tools/update-window/TLUpdateEngineV9Window.h"

#include "app/core/update/UpdateAlert.h"
#include "tests/app/controls/chrome/ChromeFixture.h"
#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/UpdateEngineTestSupport.h"

#include "platform/core/ManualClock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

namespace updatewindowtest {

using updatetest::feedText;
using updatetest::goodItem;
using updatetest::logLines;

class UpdateWindowTest : public kxtest::ChromeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window as the registry makes it (opened, hidden), with the facts of
    // an arm64 Mac on 14.5 and a build of 2026-06-01 12:00:00 GMT.
    TLUpdateEngineV9Window& makeWindow();
    // The same window holding `feed` signed with the feed key, processed.
    TLUpdateEngineV9Window& windowShowing(const QJsonArray& items);

    // The workspace actions recorded since the test began ("reveal …", "open …").
    QStringList workspaceActions() const;
    // The rows of a popup, separators as "-".
    static QStringList rows(const kx::ui::PopupMenu& popup);

    kx::ManualClock clock;
    QList<UpdateAlert::Alert> alerts;
    int quits = 0;
    std::unique_ptr<kxtest::WorkspaceRecord> record;
    TLUpdateEngineV9Window* m_window = nullptr;
};

} // namespace updatewindowtest
