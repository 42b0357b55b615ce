// The document window's sidebar: the security switches (one table,
// securitySwitches), the identity selector with the code-signing options
// sheet, and the application box with its drop and its Finder button. It
// shows the window's document in them and writes the user's choices back;
// the window's control handlers of these controls hand their events to it.
// The window owns one for its life. Main thread only.
#pragma once

#include "app/document/window/documentSource.h"

#include <memory>

class documentControls;
class documentPageStack;
class IdentitySelectorV14pte3;
class iconWell;
class securitySwitches;

namespace kx {
class Variant;
}

namespace kx::ui {
class Control;
class DragItem;
class Window;
} // namespace kx::ui

// What the sidebar needs of the window it is on, and no more.
class documentSidebarHost {
public:
    virtual ~documentSidebarHost() = default;
    // The window the options sheet sits on and whose key state the sidebar
    // shows.
    virtual kx::ui::Window& window() = 0;
    // The user chose another channel for the document: the window shows it.
    virtual void channelChanged() = 0;
    // The user chose another team: the window tells its listeners.
    virtual void teamChanged() = 0;
    // Files dropped on the application box (a list of file items, sent by
    // the box), for the window to take as it takes any dropped files.
    virtual void filesDropped(const kx::Variant& files, const kx::Variant& sender) = 0;
};

class documentSidebar {
public:
    // The page stack's updating flag silences the sidebar's own change
    // handlers while it fills its controls.
    documentSidebar(documentControls& controls, documentSource document, documentPageStack& pages,
                    documentSidebarHost& host);
    ~documentSidebar();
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
    // Switch `which` (a securitySwitches::Box) was changed by the user: its
    // binding writes the document's mask and marks it once.
    void applySwitch(int which);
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

    // ---- the interface refresh ----
    // The sidebar's controls answer only while the window is the key window
    // (the refresh timer's tick after activation changes).
    void showKeyState();

private:
    // The switches' bindings, made with the first use (the window's controls
    // exist by then).
    securitySwitches& switchTable();

    documentControls& m_controls;
    documentSource m_document;
    documentPageStack& m_pages;
    documentSidebarHost& m_host;
    std::unique_ptr<securitySwitches> m_switches;
};
