// The drop well of one provisioning profile file: it takes a profile dropped
// on it (or chosen from its action menu), reads it, checks it against the
// keychain, its expiry and this Mac, and shows name, expiry and certificate.
// It stores nothing: the owner decides through the events whether a profile
// is taken, adds checks of its own and removes the profile on request.
#pragma once

#include "shared/bundle/provisioningProfileObject.h"
#include "shared/signing/SecCertificate.h"

#include "platform/core/FileItem.h"
#include "platform/ui/controls/ContainerControl.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TWDropRing;
class TWConfirmDeletePopover;

namespace kx::ui {
class ImageWell;
class Label;
class MenuItem;
class PushButton;
} // namespace kx::ui

class TWProvisionProfileWell : public kx::ui::ContainerControl {
public:
    TWProvisionProfileWell();

    // The file types the well takes, by uniform type identifier: drags, the
    // acceptance test and the open dialog's filter all use this one list.
    static QStringList acceptedTypes();
    static QString kCaptionDragDropLabel(const QString& language = {});

    kx::FileItem profileFile() const { return mprofileFile; }
    // The checked assignment: see the events for what the owner is asked.
    // A file item is a value, so the shown path counts as the stored
    // reference and changes nothing.
    void profileFile(const kx::FileItem& value);
    // The assignment of a new reference to a file, as the open dialog and
    // the owner's store hand out: the whole assignment runs also for the
    // shown path (read, checked, asked, shown). None on an empty well still
    // changes nothing.
    void profileFileFromNewReference(const kx::FileItem& value);

    // True only while the well acts on a gesture of the user; clearing the
    // file then plays the poof.
    bool canUseAnimation = false;

    // Raised after the file changed (a file or none) and the display followed.
    kx::ui::Event<void(TWProvisionProfileWell&)> changed{this, "changed"};
    // True refuses the profile; the handler may rewrite the problem text.
    kx::ui::Event<bool(TWProvisionProfileWell&, provisioningProfileObject& profile, QString& reason)> rejectProfile{
        this, "rejectProfile"};
    kx::ui::Event<void(TWProvisionProfileWell&)> removeProfile{this, "removeProfile"};
    // The owner's problem with the profile, empty when none.
    kx::ui::Event<QString(TWProvisionProfileWell&, provisioningProfileObject& profile,
                          const QList<Security::SecCertificateRef>& certificates)>
        performAdditionalChecksOnProfile{this, "performAdditionalChecksOnProfile"};

    virtual bool acceptThisFile(const kx::FileItem& file);
    virtual void recheckProfile();
    QString checkProfile(provisioningProfileObject& profile, const QList<Security::SecCertificateRef>& certificates);
    void dropEnded();
    void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);

    // Children.
    kx::ui::ImageWell* backgroundWell() const { return mbackgroundWell; }
    kx::ui::ImageWell* profileIcon() const { return mprofileIcon; }
    kx::ui::Label* profileName() const { return mprofileName; }
    kx::ui::Label* profileExpiryDate() const { return mprofileExpiryDate; }
    kx::ui::Label* profileCertificateInformation() const { return mprofileCertificateInformation; }
    kx::ui::Label* dragDropLabel() const { return mdragDropLabel; }
    kx::ui::PushButton* actionButton() const { return mactionButton; }
    TWDropRing* dropRing() const { return mTWDropRing1; }

    // The action menu as the button builds it (the button's handler pops it up).
    std::shared_ptr<kx::ui::MenuItem> actionMenu() const;
    void actionButton_Action();
    // The removal question last shown, until the next replaces it (tests).
    TWConfirmDeletePopover* confirmPopover() const { return mconfirmPopover.get(); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWProvisionProfileWell>(); }

private:
    void backgroundWell_Open();
    void profileIcon_Open();
    void dragDropLabel_Open();
    void actionButton_Open();
    bool backgroundWell_DragEnter(kx::ui::DragItem& item);
    void backgroundWell_DropObject(kx::ui::DragItem& item);
    // The checked assignment without the same-file test.
    void assign(const kx::FileItem& value);
    void fillCertificateLine(const QString& problem, const QList<Security::SecCertificateRef>& certificates);
    void actOn(const QString& tag);
    void chooseProfile();
    void openInformation();
    void confirmRemoval();

    kx::FileItem mprofileFile;
    kx::ui::ImageWell* mbackgroundWell = nullptr;
    kx::ui::ImageWell* mprofileIcon = nullptr;
    kx::ui::Label* mprofileName = nullptr;
    kx::ui::Label* mprofileExpiryDate = nullptr;
    kx::ui::Label* mprofileCertificateInformation = nullptr;
    kx::ui::Label* mdragDropLabel = nullptr;
    kx::ui::PushButton* mactionButton = nullptr;
    TWDropRing* mTWDropRing1 = nullptr;
    // The confirmation asking now; kept until the next one replaces it.
    std::shared_ptr<TWConfirmDeletePopover> mconfirmPopover;
};
