// The keyboard's modifier state and the clipboard, as services the GUI
// registers (tests script them). Without a registration no key is down and
// the clipboard is not reachable (the console helper has none).
#pragma once

#include <QString>

#include <memory>

namespace Tarnkit {

class UserInput {
public:
    virtual ~UserInput() = default;
    virtual bool optionKeyDown() const { return false; }
    virtual bool commandKeyDown() const { return false; }
    // Replaces the clipboard's text.
    virtual void setClipboardText(const QString&) {}
};

void registerUserInput(std::shared_ptr<UserInput> input);
UserInput& userInput();

} // namespace Tarnkit
