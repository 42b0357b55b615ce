// The "Personal Data" page: the App Sandbox entitlements for calendars,
// contacts and the photo library, and the nine privacy usage texts of the
// application's Info.plist for personal data. A ticked box stores YES under
// its entitlement (the key lives in the box's tag, set as the box opens); a
// cleared box removes the key only when it is there, so clearing a box that
// stores nothing leaves the document untouched. Usage texts are stored as
// typed; a blank one removes its key when present.
//
// The three boxes have a usage field each; while a box is ticked and no text
// is known for its field (the document's overrides, else the application's
// own Info.plist), a red mark shows right of the field and the field ends
// 12 points before it.
//
// Row icons are the icons of the system applications that stand for each
// kind of data, found by bundle identifier; a missing application leaves its
// row without an icon. The row labels, row icons and marks are control sets
// of the page's own classes; a member made at run time takes member 0's
// design and handlers.
#pragma once

#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/core/appkit/iconWell.h"
#include "app/pages/base/controlsHolder.h"

#include "platform/ui/controls/Label.h"

#include <array>

class TWDisclosureTriangle;
class TWGroupBox;

namespace kx::ui {
class CheckBox;
}

class cGroupAccessPersonalData : public controlsHolder {
public:
    // The small icon in front of a row's label, chosen by index (0 Calendar,
    // 1 Contacts, 2 Photos, 3 Reminders, 4 Music, 5 Home Kit, 6 Motion,
    // 7 Siri, 8 Speech).
    class tlabelIconMember : public iconWell {
    protected:
        std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<tlabelIconMember>(); }
    };
    // The label of a row without a box (0 Music, 1 Reminders, 2 Home Kit,
    // 3 Motion, 4 Siri, 5 Speech).
    class privacyLabelMember : public kx::ui::Label {
    protected:
        std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<privacyLabelMember>(); }
    };
    // The required mark of a paired field (0 Calendar, 1 Contacts, 2 Photos).
    class reqIconMember : public requiredIcon {
    protected:
        std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<reqIconMember>(); }
    };

    // The row's key in the stack view's record of collapsed states.
    static QString rowIdentifier() { return QStringLiteral("usersPersonalDataAccessAndUsage"); }

    cGroupAccessPersonalData();

    // ---- controls ----
    TWGroupBox* general() const { return mgeneral; }
    TWDisclosureTriangle* DisclosureTriangle1() const;
    iconWell* sectionIcon() const;
    kx::ui::Label* sectionTitle() const;
    tlabelIconMember* tlabelIcon(int index) const;
    privacyLabelMember* privacyLabel(int index) const;
    reqIconMember* reqIcon(int index) const;
    checkBoxWithTag* calendarEntitlement() const { return mcalendarEntitlement; }
    checkBoxWithTag* contactsEntitlement() const { return mcontactsEntitlement; }
    checkBoxWithTag* photosEntitlement() const { return mphotosEntitlement; }
    // The usage fields, in fill order (the page's usage table in the source).
    enum Usage { Calendar, Contacts, Photos, Reminders, Music, HomeKit, Motion, Siri, Speech, UsageCount };
    textFieldWithTag* usage(Usage which) const { return musage[std::size_t(which)]; }
    textFieldWithTag* appleMusicUsage() const { return usage(Music); }
    textFieldWithTag* calendarUsage() const { return usage(Calendar); }
    textFieldWithTag* contactsUsage() const { return usage(Contacts); }
    textFieldWithTag* homeKitUsage() const { return usage(HomeKit); }
    textFieldWithTag* motionUsage() const { return usage(Motion); }
    textFieldWithTag* photosUsage() const { return usage(Photos); }
    textFieldWithTag* remindersUsage() const { return usage(Reminders); }
    textFieldWithTag* siriUsage() const { return usage(Siri); }
    textFieldWithTag* speechUsage() const { return usage(Speech); }

    // ---- handlers ----
    // The three boxes are rows of the page's table ("calendarEntitlement_Action",
    // …): each change re-checks the marks first (also during a fill), then,
    // unless the page is being filled, stores YES or removes a key that is there.
    virtual void tlabelIcon_Open(iconWell& member);

    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override;
    void Event_collapsedChanged(bool collapsed) override;

private:
    TWGroupBox* mgeneral = nullptr;
    std::array<tlabelIconMember*, 9> mtlabelIcon{};
    std::array<privacyLabelMember*, 6> mprivacyLabel{};
    std::array<reqIconMember*, 3> mreqIcon{};
    checkBoxWithTag* mcalendarEntitlement = nullptr;
    checkBoxWithTag* mcontactsEntitlement = nullptr;
    checkBoxWithTag* mphotosEntitlement = nullptr;
    std::array<textFieldWithTag*, UsageCount> musage{};
};
