// The "Compatibility" settings page: the minimum macOS version and the
// appearance switches that the wrap puts into the processed application's
// Info.plist, and the architectures it keeps, per distribution channel.
//
// The version field and the four switches are rows of the page's control
// table over the document's Info.plist overrides: "Do not change" or a blank
// text removes LSMinimumSystemVersion, "Auto" removes a switch's key. Three
// switches store the inverse of their label (their keys, when YES, turn the
// feature off); Retina stores its label. Each switch keeps the key it edits
// in its controlTag. The Retina switch is built, bound and filled like the
// others, but lies above the page where nobody sees it.
//
// The architecture boxes store one text of the ticked names, in the order
// i386, x86_64, arm64, under the channel's key of the cleaning section (the
// web list for channel 1, the App Store list for every other channel); the
// empty text keeps every architecture. Each click stores and announces the
// choice on the bus for the packing page. The page follows its own window's
// channel changes and re-checks the version mark when a source application
// is set.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class darkSegmentedControl;
class iconWell;
class requiredIcon;
class TWCheckBox;
class TWDisclosureTriangle;
class TWGroupBox;

namespace kx::ui {
class ComboBox;
class Label;
}

class cGroupCompatibility : public controlsHolder {
public:
    static constexpr const char* kArchitectureChanged = "com.tarnwell.kestrix4.compatibility.architecture.changed";
    static constexpr const char* kChannelChanged = "com.tarnwell.kestrix4.scriptEditor.channelChanged";
    static constexpr const char* kSourceFileSet = "com.tarnwell.kestrix4.scriptEditor.sourceFileSet";
    // The marker's tooltip; the version and "." follow.
    static constexpr const char* kMarkerText =
        "The Mac App Store requires a minium of macOS 10.6.6 or newer, and this version is ";

    cGroupCompatibility();

    // ---- controls, in the order the page builds them ----
    kx::ui::Label* sectionTitle() const { return msectionTitle; }
    iconWell* sectionIcon() const { return msectionIcon; }
    TWGroupBox* minimumOS() const { return mminimumOS; }
    requiredIcon* reqIcon(int index) const { return index == 0 ? mreqIcon : nullptr; }
    kx::ui::ComboBox* LSMinimumSystemVersion() const { return mLSMinimumSystemVersion; }
    // 0 to 7; 3 is not used.
    kx::ui::Label* tLabel(int index) const;
    darkSegmentedControl* darkMode() const { return mdarkMode; }
    // 0 "32" (i386), 1 "64" (x86_64), 2 Arm "64" (arm64), 3 "Include all architectures".
    TWCheckBox* Arch(int index) const;
    kx::ui::Label* Label2() const { return mLabel2; }
    darkSegmentedControl* notchSupport() const { return mnotchSupport; }
    darkSegmentedControl* glassSupport() const { return mglassSupport; }
    TWDisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    TWCheckBox* NSSupportsAutomaticGraphicsSwitching() const { return mNSSupportsAutomaticGraphicsSwitching; }
    darkSegmentedControl* retinaSupport() const { return mretinaSupport; }

    // ---- handlers ----
    virtual void LSMinimumSystemVersion_Open();
    // Segment widths (and the Notch switch's segment tooltips).
    virtual void darkMode_Open();
    virtual void notchSupport_Open();
    virtual void glassSupport_Open();
    virtual void retinaSupport_Open();
    // A click on a box of the set: stores the channel's architectures and
    // announces them, unless the page is being filled.
    virtual void Arch_Action(int index);

    // Refills for its own window's channel change; re-checks the version
    // mark when a source application is set.
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;
    // The minimum-version mark and the field's width.
    void Event_updateRequiredFields(bool animate) override;
    void Event_pageOpen() override;

private:
    void layOut();
    void showArchitectures(kestrixDocument& document);
    void openSwitch(darkSegmentedControl& control);

    kx::ui::Label* msectionTitle = nullptr;
    iconWell* msectionIcon = nullptr;
    TWGroupBox* mminimumOS = nullptr;
    requiredIcon* mreqIcon = nullptr;
    kx::ui::ComboBox* mLSMinimumSystemVersion = nullptr;
    std::array<kx::ui::Label*, 8> mtLabel{};
    darkSegmentedControl* mdarkMode = nullptr;
    std::array<TWCheckBox*, 4> mArch{};
    kx::ui::Label* mLabel2 = nullptr;
    darkSegmentedControl* mnotchSupport = nullptr;
    darkSegmentedControl* mglassSupport = nullptr;
    TWDisclosureTriangle* mDisclosureTriangle1 = nullptr;
    TWCheckBox* mNSSupportsAutomaticGraphicsSwitching = nullptr;
    darkSegmentedControl* mretinaSupport = nullptr;
    // The source application's version the rule last put into the field's
    // hint; until it differs from this, the opening placeholder stays.
    QString msourceHint;
};
