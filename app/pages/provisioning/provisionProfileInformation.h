// The read-only window that shows what one provisioning profile file holds:
// on its Summary page the application, validity, platforms, the developer
// certificates (each looked up in the keychains, with its trust), the
// devices it is restricted to (this Mac marked) and the entitlements it
// allows; on its XML Data page the whole decoded profile as an XML property
// list. Every call of createWithProfile makes a new, independent window that
// lives until the user closes it; nothing here writes to the profile, a
// document or a keychain.
//
// Values the profile's writer may leave out are shown empty rather than
// failing the fill: a missing date leaves its half of the validity blank, an
// undecodable dictionary an empty XML page. Integers of every width get a
// decimal row; non-text array elements and device entries show their text
// value, nested containers their kind ("dictionary", "array").
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/Variant.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QString>

#include <cstdint>
#include <memory>

class NSWindowCloseAnimation;
class provisioningProfileObject;
class TWListboxForAqua;
class TWWallpaperConcealer;

namespace kx::ui {
class Label;
class PagePanel;
class SegmentedControl;
class TextArea;
} // namespace kx::ui

class provisionProfileInformation : public kx::ui::Window {
public:
    // The window of the profile in `file`, open; null (after the error box)
    // when the file cannot be read.
    static std::shared_ptr<provisionProfileInformation> createWithProfile(const kx::FileItem& file);

    // An entitlement's value as its row shows it; false: the value gets no row.
    static bool entitlementText(const kx::Variant& value, QString& text);
    // A double in the mask "-###,###,###.00" with the first ".00" removed.
    static QString decimalText(double value);

    provisionProfileInformation();
    ~provisionProfileInformation() override;

    kx::FileItem file() const { return mfile; }
    // Binds the window to the file as its document and takes its name as title.
    void file(const kx::FileItem& value);
    std::shared_ptr<provisioningProfileObject> profile() const { return mprofile; }
    // Stores the profile and fills every control, once.
    void profile(const std::shared_ptr<provisioningProfileObject>& value);

    // ---- controls ----
    TWWallpaperConcealer* TWWBM() const { return mTWWBM; }
    NSWindowCloseAnimation* closeAnimation() const { return mcloseAnimation; }
    kx::ui::PagePanel* TabPanel1() const { return mTabPanel1; }
    kx::ui::Label* profileCreated() const { return mprofileCreated; }
    kx::ui::Label* tLabel(int index) const;
    TWListboxForAqua* certificateList() const { return mcertificateList; }
    kx::ui::Label* applicationName() const { return mapplicationName; }
    TWListboxForAqua* entitlements() const { return mentitlements; }
    kx::ui::TextArea* TextArea1() const { return mTextArea1; }
    kx::ui::Label* profilePlatorms() const { return mprofilePlatorms; }
    TWListboxForAqua* restrictedDevicesList() const { return mrestrictedDevicesList; }
    kx::ui::SegmentedControl* SegmentedButton1() const { return mSegmentedButton1; }

    // The native window's settings the Open event made (0 until then).
    std::int64_t animationBehavior() const { return manimationBehavior; }
    std::int64_t tabbingMode() const { return mtabbingMode; }

    virtual void tLabel_Open(kx::ui::Label& caption);
    virtual void SegmentedButton1_Pressed(int segmentIndex);

    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Activate() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    void Event_Resized() override;
    void Event_Resizing() override;

private:
    using Row = kx::ui::table::Row<provisionProfileInformation>;
    void buildControls();
    void centreSegments();
    void fillCertificates(provisioningProfileObject& profile);
    void fillDevices(provisioningProfileObject& profile);
    // The application identifier the entitlements name; empty when none.
    QString fillEntitlements(provisioningProfileObject& profile);

    kx::FileItem mfile;
    std::shared_ptr<provisioningProfileObject> mprofile;
    std::int64_t manimationBehavior = 0;
    std::int64_t mtabbingMode = 0;

    TWWallpaperConcealer* mTWWBM = nullptr;
    NSWindowCloseAnimation* mcloseAnimation = nullptr;
    kx::ui::PagePanel* mTabPanel1 = nullptr;
    kx::ui::Label* mprofileCreated = nullptr;
    kx::ui::Label* mtLabel[3] = {nullptr, nullptr, nullptr};
    TWListboxForAqua* mcertificateList = nullptr;
    kx::ui::Label* mapplicationName = nullptr;
    TWListboxForAqua* mentitlements = nullptr;
    kx::ui::TextArea* mTextArea1 = nullptr;
    kx::ui::Label* mprofilePlatorms = nullptr;
    TWListboxForAqua* mrestrictedDevicesList = nullptr;
    kx::ui::SegmentedControl* mSegmentedButton1 = nullptr;
};
