// The "Replacement Bundle Identifier" settings page: the CFBundleIdentifier
// that the wrap run writes into the processed application in place of its
// own. A blank field removes the key, and the application keeps its
// identifier.
//
// The window builds the page only while the document's Info.plist overrides
// hold the key, so it has no disclosure triangle and never collapses. The
// marker beside the field is always there; a well-formed identifier lets the
// field cover it, a malformed one (or none) narrows the field to show it.
// Nothing is refused: a malformed identifier is stored as typed.
#pragma once

#include "app/pages/base/controlsHolder.h"

class iconWell;
class requiredIcon;
class textFieldWithTag;
class TWGroupBox;

namespace kx::ui {
class Label;
}

class cGroupBundleIdentifier : public controlsHolder {
public:
    cGroupBundleIdentifier();

    // More than two dot-separated fields, and only ASCII letters, digits,
    // "." and "-"; empty fields and a leading digit pass.
    static bool isWellFormed(const QString& identifier);

    // ---- controls ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWGroupBox* minimumOS() const { return mminimumOS; }
    requiredIcon* reqIcon() const { return mreqIcon; }
    // Its tag names the Info.plist key it edits.
    textFieldWithTag* bundleIdentifier() const { return mbundleIdentifier; }
    kx::ui::Label* tLabel() const { return mtLabel; }
    kx::ui::Label* fieldInfo() const { return mfieldInfo; }

    void Event_pageOpen() override;
    // Checks the identifier and fits the field to it.
    void Event_updateRequiredFields(bool animate) override;

private:
    void layOut();

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWGroupBox* mminimumOS = nullptr;
    requiredIcon* mreqIcon = nullptr;
    textFieldWithTag* mbundleIdentifier = nullptr;
    kx::ui::Label* mtLabel = nullptr;
    kx::ui::Label* mfieldInfo = nullptr;
};
