// The "Hardened Runtime" settings page: the hardened runtime's exception
// entitlements (five boxes, in the document's entitlements), get-task-allow
// (in the debugging entitlements only: it is applied to debug builds), and
// the option to leave the hardened runtime off when debugging, the bit
// kxdCodeSigning::kHardenRuntimeOffWhenDebugging of the code-signing
// section's "hardenRuntime" (the channel bits beside it are kept). The page
// is one table of its seven boxes and their lines. A ticked box stores YES, a cleared one removes its key; NO is never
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
    // The page's boxes, in fill order.
    enum class Box {
        getTaskAllow,
        JIT,
        unsignedMemory,
        DYLDVariables,
        disableLibraryValidation,
        disableMemoryProtection,
        disableHardenRuntimeDuringDebugging,
    };

    cGroupHardenedRuntime();

    // ---- controls ----
    TWGroupBox* general() const { return mgeneral; }
    TWCheckBox* box(Box which) const { return m_boxes[std::size_t(which)]; }
    TWCheckBox* getTaskAllow() const { return box(Box::getTaskAllow); }
    checkBoxWithTag* JIT() const { return tagged(Box::JIT); }
    checkBoxWithTag* unsignedMemory() const { return tagged(Box::unsignedMemory); }
    checkBoxWithTag* DYLDVariables() const { return tagged(Box::DYLDVariables); }
    checkBoxWithTag* disableLibraryValidation() const { return tagged(Box::disableLibraryValidation); }
    checkBoxWithTag* disableMemoryProtection() const { return tagged(Box::disableMemoryProtection); }
    checkBoxWithTag* disableHardenRuntimeDuringDebugging() const
    {
        return tagged(Box::disableHardenRuntimeDuringDebugging);
    }
    // Members 0 to 7, the explanatory lines.
    kx::ui::Label* optionInfo(int index) const;

    void Event_pageOpen() override;
    void Event_collapsedChanged(bool collapsed) override;

private:
    void layOut();
    // Every box but get-task-allow is a tagged one.
    checkBoxWithTag* tagged(Box which) const;

    TWGroupBox* mgeneral = nullptr;
    std::array<kx::ui::Label*, 8> moptionInfo{};
    std::array<TWCheckBox*, 7> m_boxes{};
};
