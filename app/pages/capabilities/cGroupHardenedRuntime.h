// The "Hardened Runtime" settings page: the hardened runtime's exception
// entitlements (five boxes, in the document's entitlements), get-task-allow
// (in the debugging entitlements only: it is applied to debug builds), and
// the option to leave the hardened runtime off when debugging, bit 4 of the
// code-signing section's "hardenRuntime" (the channel bits beside it are
// kept). A ticked box stores YES, a cleared one removes its key; NO is never
// written, and a stored NO shows cleared until the box is ticked and cleared.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class checkBoxWithTag;
class TWCheckBox;
class TWGroupBox;

namespace kx::ui {
class Label;
}

class cGroupHardenedRuntime : public controlsHolder {
public:
    // The option bit of "hardenRuntime" that this page owns.
    static constexpr quint64 kDisableWhenDebugging = 4;

    cGroupHardenedRuntime();

    // ---- controls ----
    TWGroupBox* general() const { return mgeneral; }
    TWCheckBox* getTaskAllow() const { return mgetTaskAllow; }
    checkBoxWithTag* JIT() const { return mJIT; }
    checkBoxWithTag* unsignedMemory() const { return munsignedMemory; }
    checkBoxWithTag* DYLDVariables() const { return mDYLDVariables; }
    checkBoxWithTag* disableLibraryValidation() const { return mdisableLibraryValidation; }
    checkBoxWithTag* disableMemoryProtection() const { return mdisableMemoryProtection; }
    checkBoxWithTag* disableHardenRuntimeDuringDebugging() const { return mdisableHardenRuntimeDuringDebugging; }
    // Members 0 to 7, the explanatory lines.
    kx::ui::Label* optionInfo(int index) const;

    void Event_pageOpen() override;
    void Event_collapsedChanged(bool collapsed) override;

private:
    void layOut();
    void bindBoxes();

    TWGroupBox* mgeneral = nullptr;
    TWCheckBox* mgetTaskAllow = nullptr;
    checkBoxWithTag* mJIT = nullptr;
    checkBoxWithTag* munsignedMemory = nullptr;
    checkBoxWithTag* mDYLDVariables = nullptr;
    checkBoxWithTag* mdisableLibraryValidation = nullptr;
    checkBoxWithTag* mdisableMemoryProtection = nullptr;
    checkBoxWithTag* mdisableHardenRuntimeDuringDebugging = nullptr;
    std::array<kx::ui::Label*, 8> moptionInfo{};
    // The six entitlement boxes in fill order, get-task-allow first.
    std::array<TWCheckBox*, 6> m_entitlementBoxes{};
};
