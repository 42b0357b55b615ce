// One row of the identity selector's certificate list: a code-signing or an
// authority certificate, or the absence of one that a signing role or the
// chain needs. Collapsed, one line (triangle, status icon, summary, expiry);
// expanded, also the error, purpose, serial number, keychain and issuer, and
// a button at the right of the first line where the row offers one.
//
// Filled once, at construction; the trust is evaluated then and never again.
// Filling and icons: ncdCertificateRow.cpp; frames in both states, the switch
// between them and the live resize: ncdCertificateRowLayout.cpp.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

#include "platform/core/LocalizedText.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"

#include <QString>

#include <cstdint>
#include <memory>

class TWDisclosureTriangle;
class iconWell;

namespace Security {
class SecCertificate;
}

namespace kx::ui {
class Canvas;
class Label;
class PushButton;
} // namespace kx::ui

class ncdCertificateRow : public TWStackViewItem {
public:
    // `certificate` nil: the missing certificate that `text` names.
    ncdCertificateRow(std::shared_ptr<Security::SecCertificate> certificate, const QString& text);
    ~ncdCertificateRow() override;

    static constexpr kx::LocalizedText kCaptionDownload{"ncdCertificateRow.kCaptionDownload", "Download"};
    static constexpr kx::LocalizedText kCaptionNotInstalled{"ncdCertificateRow.kCaptionNotInstalled", "Not found"};


    virtual kx::ui::Label* subjectSummary() const { return mSubjectSummary; }
    virtual kx::ui::Label* expiryDate() const { return mExpiryDate; }
    virtual iconWell* iconDiplay() const { return mIconDiplay; }
    virtual kx::ui::PushButton* actionButton() const { return mActionButton; }
    virtual TWDisclosureTriangle* DisclosureTriangle1() const { return mTriangle; }
    virtual kx::ui::Canvas* Canvas1() const { return mCanvas; }
    virtual kx::ui::Label* errorMessageDisplay() const { return mErrorMessage; }
    virtual kx::ui::Label* serialNumber() const { return mSerialNumber; }
    virtual kx::ui::Label* tLabel(int index) const { return index == 3 ? mTLabel : nullptr; }
    virtual kx::ui::Label* keychainLabel() const { return mKeychainLabel; }
    virtual kx::ui::Label* certificatePurpose() const { return mPurpose; }
    virtual kx::ui::Label* authorityInfo() const { return mAuthorityInfo; }

    std::shared_ptr<Security::SecCertificate> cert;
    // 0: no action; 1: the button opens helpLink (or the default page).
    std::int64_t actionButtonValue = 0;
    QString helpLink;

    kx::ns::Object* icon() const { return micon.get(); }
    void setIcon(kx::ns::Object* image);
    bool hasError() const;
    static kx::ns::Object* iconStop();
    static kx::ns::Object* iconMissing();

    QString shortSummary() const { return summaryShort; }
    QString longSummary() const { return summaryLong; }

    virtual void setCert(std::shared_ptr<Security::SecCertificate> certificate, const QString& text);
    // Shows the message (trimmed) as the error and the stop icon; lays out nothing.
    virtual void forceError(const QString& message);
    virtual void setHelpLink(const QString& address);

    virtual void updateLayout();
    void updateCertInfoLayout();

    virtual void actionButton_Pressed();
    virtual void DisclosureTriangle1_Action();
    void Event_collapsedChanged(bool collapsed) override;
    void Event_Resized() override;
    void Event_Resizing() override;
    void Event_Open() override;
    void Event_Close() override;

protected:
    QString summaryShort;
    QString summaryLong;

private:
    // The detail line's lefts with gap g; tops untouched.
    void placeDetailLine(double g);
    // (free room − line width) / 2 from the labels' current widths.
    double rawGap() const;
    void fitWidths();

    kx::ns::Ref<kx::ns::Object> micon;
    kx::ui::Label* mSubjectSummary = nullptr;
    kx::ui::Label* mExpiryDate = nullptr;
    iconWell* mIconDiplay = nullptr;
    kx::ui::PushButton* mActionButton = nullptr;
    TWDisclosureTriangle* mTriangle = nullptr;
    kx::ui::Canvas* mCanvas = nullptr;
    kx::ui::Label* mErrorMessage = nullptr;
    kx::ui::Label* mSerialNumber = nullptr;
    kx::ui::Label* mTLabel = nullptr;
    kx::ui::Label* mKeychainLabel = nullptr;
    kx::ui::Label* mPurpose = nullptr;
    kx::ui::Label* mAuthorityInfo = nullptr;
};
