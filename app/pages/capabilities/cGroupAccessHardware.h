// The App Sandbox's device entitlements (location, microphone, audio input,
// cameras, Bluetooth, printing, USB devices, smart-card readers) and the
// usage texts four of them need, with a required mark beside each of those
// four fields while its box is ticked and no text is known.
//
// The boxes hold their keys as literals (they carry no tag); a cleared box
// always asks for its key's removal. The usage fields show the source
// application's own texts as their hints.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <array>

class checkBoxWithTag;
class requiredIcon;
class textFieldWithTag;

namespace kx::ui {
class ImageWell;
}

class cGroupAccessHardware : public controlsHolder {
public:
    cGroupAccessHardware();

    checkBoxWithTag* locationEntitlement() const { return mlocationEntitlement; }
    checkBoxWithTag* microphonesEntitlement() const { return mmicrophonesEntitlement; }
    checkBoxWithTag* audioEntitlement() const { return maudioEntitlement; }
    checkBoxWithTag* cameraEntitlement() const { return mcameraEntitlement; }
    checkBoxWithTag* blueToothEntitlement() const { return mblueToothEntitlement; }
    checkBoxWithTag* printingEntitlement() const { return mprintingEntitlement; }
    checkBoxWithTag* USBEntitlement() const { return mUSBEntitlement; }
    checkBoxWithTag* smartCardReader() const { return msmartCardReader; }
    textFieldWithTag* locationUsage() const { return mlocationUsage; }
    textFieldWithTag* microphoneUsage() const { return mmicrophoneUsage; }
    textFieldWithTag* cameraUsage() const { return mcameraUsage; }
    textFieldWithTag* blueToothUsage() const { return mblueToothUsage; }
    // 0 Bluetooth, 1 Cameras, 2 Location, 3 Microphone.
    requiredIcon* reqIcon(int index) const;
    // 0 Bluetooth, 1 USB Devices, 2 Smart Card Reader.
    kx::ui::ImageWell* tlabelIcon(int index) const;

    void Event_pageOpen() override;
    void Event_collapsedChanged(bool collapsed) override;

private:
    void layOut();
    void tlabelIcon_Open(kx::ui::ImageWell& well);

    checkBoxWithTag* mlocationEntitlement = nullptr;
    checkBoxWithTag* mmicrophonesEntitlement = nullptr;
    checkBoxWithTag* maudioEntitlement = nullptr;
    checkBoxWithTag* mcameraEntitlement = nullptr;
    checkBoxWithTag* mblueToothEntitlement = nullptr;
    checkBoxWithTag* mprintingEntitlement = nullptr;
    checkBoxWithTag* mUSBEntitlement = nullptr;
    checkBoxWithTag* msmartCardReader = nullptr;
    textFieldWithTag* mlocationUsage = nullptr;
    textFieldWithTag* mmicrophoneUsage = nullptr;
    textFieldWithTag* mcameraUsage = nullptr;
    textFieldWithTag* mblueToothUsage = nullptr;
    std::array<requiredIcon*, 4> mreqIcon{};
    std::array<kx::ui::ImageWell*, 3> mtlabelIcon{};
};
