// The GUI's AppKit bridge started as the program starts it, at an emulated
// system version (flags, the availability table and the chosen colour
// messages all follow it), for the bridge module's tests.
#pragma once

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppServices.h"
#include "shared/signing/SigningServices.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/ui/appkit/NSColor.h"
#include "tests/support/GuiFixture.h"

namespace appkitbridgetest {

class BridgeTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Foundation::init();
        AppKit::registerAppServices();
        AppKit::init();
        setSystem(QStringLiteral("14.5"));
    }
    void TearDown() override
    {
        kx::ui::appkit::setCurrentDrawingAppearanceName({});
        AppKit::forgetChosenColourSelectors();
        AppKit::registerServices(nullptr);
        Security::setSigningAppearance(nullptr);
        Tarnkit::operatingSystemisAtLeastMojave = false;
        Tarnkit::operatingSystemisAtLeastBigSur = false;
        GuiTest::TearDown();
    }
    // As a run on that system: the version flags and a fresh choice of messages.
    void setSystem(const QString& version)
    {
        m_sandbox.setMacOSVersion(version);
        const QStringList parts = version.split(u'.');
        const int number = parts.value(0).toInt() * 10000 + parts.value(1).toInt() * 100;
        Tarnkit::operatingSystemisAtLeastMojave = number >= 101400;
        Tarnkit::operatingSystemisAtLeastBigSur = number >= 101600;
        AppKit::forgetChosenColourSelectors();
    }
};

inline kx::ns::Object* systemColor(const QString& name)
{
    return kx::ui::appkit::NSColor::named(name);
}

} // namespace appkitbridgetest
