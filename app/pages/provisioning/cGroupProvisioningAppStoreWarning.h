// The advice on which channel to test App Store applications with: an
// information icon beside one paragraph that names the internal channel in
// the user's chosen wording. Icon and text follow the two preferences (full
// colour icons, Apple's channel names) while the page is shown; nothing of
// the document is read.
#pragma once

#include "app/pages/base/controlsHolder.h"

#include <QString>

class iconWell;

namespace kx::ui {
class Label;
}

class cGroupProvisioningAppStoreWarning : public controlsHolder {
public:
    // The paragraph's constant; "<channelName/>" stands for channel 8's long name.
    static QString kTemplate();

    cGroupProvisioningAppStoreWarning();

    kx::ui::Label* Label1() const { return mLabel1; }
    iconWell* icon() const { return micon; }

    virtual void icon_Open();
    // The information image at 16 points and the paragraph with the channel's name.
    virtual void updateIcon();

    void Event_pageOpen() override;
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

private:
    kx::ui::Label* mLabel1 = nullptr;
    iconWell* micon = nullptr;
};
