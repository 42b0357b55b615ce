// What the list tests share: the GUI fixture with the AppKit layer and the kit
// started at an emulated system version, the notification bus and every
// timer on a manual clock, and a white window to place the lists in.
#pragma once

#include "tests/app/controls/ControlsKit.h"

#include "app/core/appkit/macOSThemeColors.h"

#include <QCoreApplication>
#include <QEvent>

namespace kxtest {

class ListsTest : public KitWindowTest {
protected:
    ListsTest() : KitWindowTest(300, 400) {}

    // The kit's start-up flags at that system version, and the theme colours read again.
    void startAt(const QString& version) override
    {
        KitWindowTest::startAt(version);
        macOSThemeColors::needsUpdating = true;
    }
    void forgetKitState() override { macOSThemeColors::needsUpdating = true; }

    // Lets queued work run (bus deliveries, deferred deletes) without moving time.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

} // namespace kxtest
