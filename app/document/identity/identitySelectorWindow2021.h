// The identity selector sheet: the code-signing teams the keychains hold, one
// row each, beside "Do not code sign" and the authority certificates; Select
// hands the chosen team back, Cancel leaves the caller's team as it was. The
// header's selector makes a new sheet for every choice and waits in
// selectTeam until it closes.
//
// Sources by concern: the window and its controls (this class's .cpp), the
// team list (…TeamList.cpp), the certificate list and the do-not-sign page's
// layout (…CertList.cpp), the authority check's badge and the authority rows
// (…AuthorityCheck.cpp, its thread in authorityCertCheck).
#pragma once

#include "shared/kit/NotificationBus.h"

#include "platform/core/Dictionary.h"
#include "platform/foundation/Class.h"
#include "platform/core/LocalizedText.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/windows/Window.h"

#include <QMap>

#include <memory>

class authorityCertCheck;
class codesigningTeam;
class ncdTitleRow;
class TWStackView;
class TWWallpaperConcealer;
class TWScrollView;
class TWSidebar;
class TWSourceList;

namespace Security {
class SecCertificate;
}

namespace kx::ui {
class Label;
class PagePanel;
class PushButton;
} // namespace kx::ui

class identitySelectorWindow2021 : public kx::ui::Window, public twNotificationListener {
public:
    identitySelectorWindow2021();
    ~identitySelectorWindow2021() override;

    // Shows the sheet on `parent` and returns once it has closed: true when
    // the user confirmed a choice other than `team` (which then holds a new
    // team, or null for "Do not code sign").
    bool selectTeam(std::shared_ptr<codesigningTeam>& team, kx::ui::Window& parent);
    // Fills the list from the keychain, selects the row of selectedTeamID and
    // starts the authority check.
    void updateTeamSelector();
    // Rebuilds the certificate list for the selected row: the team's title,
    // one header per channel, its certificates by signing role (a missing
    // role as a row of its own) and the warning count; for the authority row
    // the intermediate authorities. Row 0 or no selection: an empty list.
    virtual void updateCertificates(bool animate);
    // Places the do-not-code-sign title and text a third of the free height
    // down the page, never above its top.
    virtual void updateLayout(bool animate);
    // Appends a row per authority certificate of the keychains, then one per
    // expected authority that none of them is.
    void listAuthorityCertificates();

    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    kx::ui::PagePanel& PagePanel1() const { return *mPagePanel1; }
    kx::ui::Label& dontCodeSignLabel() const { return *mdontCodeSignLabel; }
    ncdTitleRow& dontCodeSignTitle() const { return *mdontCodeSignTitle; }
    TWStackView& certList() const { return *mcertList; }
    TWSidebar& TWSidebar1() const { return *mTWSidebar1; }
    kx::ui::Label& systemRootsNote() const { return *msystemRootsNote; }
    TWScrollView& TWScrollView20201() const { return *mTWScrollView20201; }
    TWSourceList& teamSelector() const { return *mteamSelector; }
    kx::ui::PushButton& reportButton() const { return *mreportButton; }
    kx::ui::PushButton& selectButton() const { return *mselectButton; }
    kx::ui::PushButton& certificateHelp() const { return *mcertificateHelp; }
    kx::ui::PushButton& cancelButton() const { return *mcancelButton; }
    authorityCertCheck& authorityCheck() const { return *mauthorityCertCheck; }
    TWWallpaperConcealer& TWWC() const { return *mTWWC; }
    // The box behind every control of the content view; 0 until the sheet opens.
    kx::ns::Handle backingBox() const { return mbackingBox; }

    // Read by the certificate list: team identifier (letter case ignored) to
    // that team's certificates in the keychain's sorted order.
    const QMap<QString, QList<std::shared_ptr<Security::SecCertificate>>>& certsSortedByTeamID() const
    {
        return mcertsSortedByTeamID;
    }
    const QString& selectedTeamID() const { return mselectedTeamID; }
    bool needsRefreshing() const { return mneedsRefreshing; }

    static constexpr kx::LocalizedText kCodeSigningTeams{"identitySelectorWindow2021.kCodeSigningTeams",
                                                         "Code signing teams"};
    static constexpr kx::LocalizedText kAuthorityCertificates{"identitySelectorWindow2021.kAuthorityCertificates",
                                                              "Authority Certificates"};
    static constexpr kx::LocalizedText kCaptionNoIdentitiesFound{"identitySelectorWindow2021.kCaptionNoIdentitiesFound",
                                                                 "\u26A0\uFE0F No Identities found"};
    static constexpr const char* kAuthorityTag = "Authority Intermediate Certificates";
    static constexpr const char* kSizeKey = "identitySelector2021Size";
    static constexpr const char* kFullColorIconsNotification = "TWApplicationUseFullColorIconsInsteadOfGrey";
    static constexpr const char* kAccessibilityNotification = "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification";
    static constexpr const char* kHelpPage = "interface/identitySelector.html";
    static constexpr const char* kReportTitle = "Code signing diagnostics";
    static constexpr const char* kTeamIDPrefix = "TeamID: ";
    static constexpr const char* kAuthoritySubtitle = "Certs required for Apple code signing certs";
    static constexpr const char* kDuplicateInstallers = "Duplicate installer certs causes problems";
    static QString dontCodeSignText();
    static QString kSheetTitle() { return QStringLiteral("Select Signing Identity"); }

protected:
    void dontCodeSignTitle_Open();
    void certList_Open();
    void TWSidebar1_Paint();
    void teamSelector_Change();
    void selectButton_Action();
    void cancelButton_Action();
    void certificateHelp_Action();
    void reportButton_Action();
    virtual void authorityCertCheck_UserInterfaceUpdate(const QList<kx::Dictionary>& updates);

    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Resized() override;
    void Event_Resizing() override;

private:
    using Row = kx::ui::table::Row<identitySelectorWindow2021>;
    void buildControls();
    // One check at a time: a fill during a run asks for one more run once it
    // ends, and the earlier run's result is dropped.
    void startAuthorityCheck();
    void authorityCheckFinished();

    std::shared_ptr<codesigningTeam> rValue;
    QString mselectedTeamID;
    bool updating = false;
    bool mneedsRefreshing = false;
    QMap<QString, QList<std::shared_ptr<Security::SecCertificate>>> mcertsSortedByTeamID;
    QList<kx::Dictionary> mpendingUpdates;
    // From a start until its finished() arrives (after its deliveries).
    bool mcheckRunning = false;
    bool mcheckAgain = false;

    kx::ui::PagePanel* mPagePanel1 = nullptr;
    kx::ui::Label* mdontCodeSignLabel = nullptr;
    ncdTitleRow* mdontCodeSignTitle = nullptr;
    TWStackView* mcertList = nullptr;
    TWSidebar* mTWSidebar1 = nullptr;
    kx::ui::Label* msystemRootsNote = nullptr;
    TWScrollView* mTWScrollView20201 = nullptr;
    TWSourceList* mteamSelector = nullptr;
    kx::ui::PushButton* mreportButton = nullptr;
    kx::ui::PushButton* mselectButton = nullptr;
    kx::ui::PushButton* mcertificateHelp = nullptr;
    kx::ui::PushButton* mcancelButton = nullptr;
    TWWallpaperConcealer* mTWWC = nullptr;
    std::unique_ptr<authorityCertCheck> mauthorityCertCheck;
    kx::ns::Handle mbackingBox = 0;
};
