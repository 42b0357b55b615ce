// The preferences window's tests share one emulated Mac: an installed copy
// of the program (its bundle the main bundle, with a helper), the bus
// delivered by hand, an in-memory keychain, and the shell's data folder and
// tools-check settings as the program wires them.
#pragma once

#include "app/tools/preferences/Preferences.h"

#include "app/core/services/NotificationCenter.h"

#include "platform/core/ManualClock.h"

#include "tests/support/GuiFixture.h"

#include <QJsonObject>
#include <QString>

#include <memory>

class MemoryKeychainStore;

namespace kxtest {

class MemoryKeychain;

class PreferencesTest : public GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An application bundle with this identifier, versions and helper.
    QString makeCopy(const QString& path, const QString& shortVersion, const QString& build, bool withHelper = true);
    // The window as the menu item opens it, shown.
    std::shared_ptr<Preferences> openWindow();
    // Closes it at once, its fade (if any) run to the end on the clock.
    void closeNow(Preferences& window);
    // Hands the queued notifications to their listeners.
    void deliver();
    // The GUI's defaults as plistlib reads them from the domain's file.
    QJsonObject storedDefaults() const;
    // The posts so far, name by name.
    QStringList posted() const { return m_posted; }

    std::unique_ptr<kx::ManualClock> m_clock;
    QString m_ownCopy;
    std::shared_ptr<twNotificationCenter::DispatchBus> m_bus;
    std::shared_ptr<MemoryKeychain> m_keychain;
    QList<const kx::ui::Window*> m_documentWindows;
    QStringList m_posted;
    std::shared_ptr<twNotificationListener> m_recorder;
};

} // namespace kxtest
