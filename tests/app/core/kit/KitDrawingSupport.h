// What the kit's drawing tests share: the GUI fixture with the AppKit bridge
// started, and pictures kept as PNG files (beside the fixture's screenshots)
// for people to look at.
#pragma once

#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/kernel/InputState.h"
#include "tests/support/GuiFixture.h"

#include <QDir>
#include <QImage>

namespace kxtest {

class KitDrawingTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        AppKit::registerGuiServices();
        AppKit::init();
        // The current native event is the process's: a wheel an earlier
        // test sent would stay current and be read as the user's turn.
        kx::ui::InputState::resetScript();
    }
    void TearDown() override
    {
        kx::ui::appkit::setCurrentDrawingAppearanceName({});
        AppKit::registerServices(nullptr);
        GuiTest::TearDown();
    }

    static void keep(const QImage& image, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KX_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }
};

} // namespace kxtest
