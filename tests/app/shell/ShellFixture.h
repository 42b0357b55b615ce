// The fixture of the shell's tests: a GUI test with the platform's alias
// reader, AppKit started (workspace, file types) and the kit's error boxes
// shown through the scripted interaction.
#pragma once

#include "app/core/services/FileTypes1.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/system/PlatformHooks.h"

#include "tests/support/GuiFixture.h"

namespace kxtest {

class ShellTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::system::installPlatformHooks();
        AppKit::registerGuiServices();
        AppKit::init();
        Foundation::init();
        FileTypes1::start();
        Tarnkit::installInteractionDialogs();
    }
    void TearDown() override
    {
        Tarnkit::removeInteractionDialogs();
        GuiTest::TearDown();
    }

    // The texts of the boxes and alerts shown so far: "message | explanation".
    QStringList boxes()
    {
        QStringList texts;
        for (const auto& question : interaction().questions())
            texts << (question.kind == ScriptedInteraction::Question::Kind::Alert
                          ? question.alert.messageText + QStringLiteral(" | ") + question.alert.informativeText
                          : question.dialog.message + QStringLiteral(" | ") + question.dialog.explanation);
        return texts;
    }
};

} // namespace kxtest
