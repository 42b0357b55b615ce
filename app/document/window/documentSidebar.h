// The document window's sidebar: the security switches (one table,
// securitySwitches), the identity selector with the code-signing options
// sheet, and the application box with its drop and its Finder button. It
// shows the window's document in them and writes the user's choices back;
// the window's control handlers of these controls hand their events to it.
// The window owns one for its life. Main thread only.
#pragma once

class IdentitySelectorV14pte3;
class iconWell;
class scriptEditorV4RG2;

namespace kx::ui {
class Control;
class DragItem;
} // namespace kx::ui

class documentSidebar {
public:
    explicit documentSidebar(scriptEditorV4RG2& window);
    documentSidebar(const documentSidebar&) = delete;
    documentSidebar& operator=(const documentSidebar&) = delete;

    // A document was bound: its team and channel in the selector, its
    // switches, its application in the box.
    void showDocument();

    // ---- security switches ----
    // Ticks the channel's switches (App Sandbox, Hardened) from the document.
    void showChannelSwitches();
    // The entitlements switch: enabled for a hardened, unsandboxed channel.
    void showEntitlementsSwitch();
    // Switch `which` of the table was set to `value` by the user.
    void applySwitch(int which, bool value);
    void securityIconOpened(iconWell& well);

    // ---- identity selector and options ----
    void channelChosen(IdentitySelectorV14pte3& selector);
    void teamChosen(IdentitySelectorV14pte3& selector);
    void showSigningOptions();

    // ---- the application box ----
    void applicationDragEntered();
    void applicationDragExited();
    void applicationDropped(kx::ui::DragItem& item);
    void finderButtonOpened(kx::ui::Control& control);
    void revealApplication();

private:
    scriptEditorV4RG2& m_window;
};
