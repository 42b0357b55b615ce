// A small sheet that says a request to Apple's notarization tool is running:
// a spinning wheel beside one line of text. It has no buttons and no close
// box; only the window that shows it closes it, when the request has ended.
#pragma once

#include "platform/ui/windows/Window.h"

namespace kx::ui {
class Label;
class ProgressWheel;
}

class progressWindow : public kx::ui::Window {
public:
    progressWindow();

    kx::ui::ProgressWheel* ProgressWheel1() const { return mProgressWheel1; }
    // The owner sets its text before showing the sheet.
    kx::ui::Label* message() const { return mmessage; }

private:
    kx::ui::ProgressWheel* mProgressWheel1 = nullptr;
    kx::ui::Label* mmessage = nullptr;
};
