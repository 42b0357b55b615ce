// The sidebar's three security check boxes, bound to the document as a
// settings page binds its controls (one control table, its rules and its
// marking): App Sandbox and Hardened to the current channel's bit of the
// code-signing section's "appSandbox" and "hardenRuntime" masks,
// Entitlements to the option bit kxdCodeSigning::
// kHardenRuntimeWithoutEntitlements of "hardenRuntime", ticked clearing it.
//
// The Entitlements box shows more than its bit: the window's refresh ticks
// and disables it while the channel is sandboxed, and disables it while the
// channel has no hardened runtime. That refresh runs after every fill and
// after every write of the two channel boxes.
#pragma once

#include "app/pages/base/controlTable.h"

#include <array>
#include <functional>

class kestrixDocument;

namespace kx::ui {
class CheckBox;
}

class securitySwitches {
public:
    enum class Box { appSandbox, hardenRuntime, usesEntitlements };

    // The row of the window's control table that holds the box.
    static int controlNumber(Box box);

    // The boxes by Box; their change handlers call changed().
    securitySwitches(controlTable::Host host, const std::array<kx::ui::CheckBox*, 3>& boxes,
                     std::function<void()> refreshEntitlements);

    // Shows the document's masks for its current channel; writes nothing.
    void fill(kestrixDocument& document);
    // The box's change: its rule writes the mask (nothing while the holder
    // is updating) and marks the document once.
    void changed(Box box);

private:
    controlTable m_table;
    std::function<void()> m_refreshEntitlements;
};
