#include "app/document/identity/ncdCertificateRow.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/services/icons.h"
#include "app/progress/rows/labelMeasuring.h"

#include "shared/kit/DateFormatting.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/certificateProxy.h"

#include "platform/core/DateTime.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/system/Workspace.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "app/core/services/ShellSettings.h"

#include <QWidget>

#include <cmath>


namespace {

kx::ui::Label* smallLabel(kx::ui::Control& parent, const char* name, int left, int top, int width, int height,
                          bool lockRight)
{
    auto* label = parent.addControl(std::make_unique<kx::ui::Label>());
    label->setName(QString::fromLatin1(name));
    label->setFrame(left, top, width, height);
    label->setLocks(true, true, lockRight, false);
    label->setFontName(QStringLiteral("SmallSystem"));
    return label;
}

kx::ns::Object* tinted(kx::ns::Ref<kx::ns::Object>& kept, const char* symbol, const char* description)
{
    // Made once and kept for the run: every row and the window share it.
    if (!kept) {
        kx::ns::Object* image = kx::ns::objectFromValue(
            kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImage")),
                                "imageWithSystemSymbolName:accessibilityDescription:",
                                {QString::fromLatin1(symbol), QString::fromLatin1(description)}));
        kx::ns::Object* red = kx::ns::objectFromValue(
            kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSColor")), "systemRedColor"));
        kept = AppKit::NSImage_colorize(image, red);
    }
    return kept.get();
}

} // namespace

ncdCertificateRow::ncdCertificateRow(std::shared_ptr<Security::SecCertificate> certificate, const QString& text)
{
    setFrame(0, 0, 500, 100);
    setLocks(true, true, true, false);

    mSubjectSummary = addControl(std::make_unique<kx::ui::Label>());
    mSubjectSummary->setName(QStringLiteral("subjectSummary"));
    mSubjectSummary->setFrame(60, 4, 317, 20);
    mSubjectSummary->setLocks(true, true, true, false);
    mSubjectSummary->setFontName(QStringLiteral("System"));
    mSubjectSummary->setSelectable(true);

    mExpiryDate = addControl(std::make_unique<kx::ui::Label>());
    mExpiryDate->setName(QStringLiteral("expiryDate"));
    mExpiryDate->setFrame(369, 6, 111, 16);
    mExpiryDate->setLocks(false, true, true, false);
    mExpiryDate->setFontName(QStringLiteral("SmallSystem"));
    mExpiryDate->setTextAlign(kx::ui::TextAlign::Right);

    mIconDiplay = addControl(std::make_unique<iconWell>());
    mIconDiplay->setName(QStringLiteral("iconDiplay"));
    mIconDiplay->setFrame(33, 5, 20, 20);
    mIconDiplay->setLocks(true, true, false, false);

    mActionButton = addControl(std::make_unique<kx::ui::PushButton>());
    mActionButton->setName(QStringLiteral("actionButton"));
    mActionButton->setFrame(400, -34, 80, 18);
    mActionButton->setLocks(false, true, true, false);
    mActionButton->setCaption(kCaptionDownload.text());
    mActionButton->setVisible(false);
    mActionButton->Action.attach([this](kx::ui::Control&) { actionButton_Pressed(); });

    mTriangle = addControl(std::make_unique<TWDisclosureTriangle>());
    mTriangle->setName(QStringLiteral("DisclosureTriangle1"));
    mTriangle->setFrame(10, 7, 18, 18);
    mTriangle->setLocks(true, true, false, false);
    mTriangle->setValue(false);
    mTriangle->Action.attach([this](kx::ui::Control&) { DisclosureTriangle1_Action(); });

    mCanvas = addControl(std::make_unique<kx::ui::Canvas>());
    mCanvas->setName(QStringLiteral("Canvas1"));
    mCanvas->setFrame(0, 23, 500, 77);
    mCanvas->setLocks(true, true, true, true);
    mCanvas->setTransparent(true);

    // The detail labels sit on the canvas; their frames are in the row's coordinates.
    mErrorMessage = smallLabel(*mCanvas, "errorMessageDisplay", 60, 25, 424, 16, true);
    mErrorMessage->setBold(true);
    mErrorMessage->setVisible(false);
    mSerialNumber = smallLabel(*mCanvas, "serialNumber", 60, 61, 147, 16, false);
    mSerialNumber->setSelectable(true);
    mTLabel = smallLabel(*mCanvas, "tLabel", 220, 61, 50, 16, false);
    mTLabel->setTextAlign(kx::ui::TextAlign::Right);
    mTLabel->setText(QStringLiteral("Keychain:"));
    mKeychainLabel = smallLabel(*mCanvas, "keychainLabel", 276, 61, 90, 16, false);
    mPurpose = smallLabel(*mCanvas, "certificatePurpose", 60, 43, 424, 16, true);
    mAuthorityInfo = smallLabel(*mCanvas, "authorityInfo", 60, 79, 424, 16, true);

    setCert(std::move(certificate), text);
}

ncdCertificateRow::~ncdCertificateRow() = default;

kx::ns::Object* ncdCertificateRow::iconStop()
{
    if (Tarnkit::fullColorToolbarIconsShouldUse())
        return AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"));
    static kx::ns::Ref<kx::ns::Object> kept;
    return tinted(kept, "exclamationmark.triangle", "stop");
}

kx::ns::Object* ncdCertificateRow::iconMissing()
{
    if (Tarnkit::fullColorToolbarIconsShouldUse())
        return AppKit::NSImage_withClassicIcon(QStringLiteral("unfs"));
    static kx::ns::Ref<kx::ns::Object> kept;
    return tinted(kept, "questionmark.square.dashed", "Missing");
}

void ncdCertificateRow::setIcon(kx::ns::Object* image)
{
    // The new reference is taken before the old one goes, so the same image stays valid.
    micon = kx::ns::Ref<kx::ns::Object>(image);
    mIconDiplay->setNSImage(micon.get());
}

bool ncdCertificateRow::hasError() const
{
    return !mErrorMessage->text().trimmed().isEmpty();
}

void ncdCertificateRow::setCert(std::shared_ptr<Security::SecCertificate> certificate, const QString& text)
{
    cert = std::move(certificate);
    QString reason;
    if (!cert) {
        summaryShort = text;
        summaryLong = text;
        mSerialNumber->setText(kCaptionNotInstalled.text());
        mKeychainLabel->setText(kCaptionNotInstalled.text());
        mPurpose->setText(certificateProxy::purposeFromSubjectSummary(text));
        reason = kCaptionNotInstalled.text();
        mExpiryDate->setText(kCaptionNotInstalled.text());
        mExpiryDate->setBold(true);
        identifier = text;
        mActionButton->setCaption(kCaptionDownload.text());
        actionButtonValue = 1;
        mAuthorityInfo->setVisible(false);
    } else {
        summaryLong = cert->subjectSummary();
        summaryShort = summaryLong;
        const int cut = summaryShort.indexOf(QStringLiteral(": ") + cert->subjectOrganizationFull());
        if (cut >= 0)
            summaryShort.remove(cut, 2 + cert->subjectOrganizationFull().size());
        const QString serial = cert->serialNumber();
        mSerialNumber->setText(serial);
        mKeychainLabel->setText(cert->getKeychainName());
        identifier = serial;
        if (const auto expiry = cert->expiryDate()) {
            const bool expired = *expiry < kx::DateTime::now();
            mExpiryDate->setText((expired ? QStringLiteral("Expired: ") : QStringLiteral("Expires: "))
                                 + Tarnkit::relativeDate(*expiry));
            mExpiryDate->setBold(expired);
        } else {
            // No date to count from: say so rather than invent one.
            mExpiryDate->setText(certificateProxy::kCaptionStatusNoExpiryDate.text());
            mExpiryDate->setBold(false);
        }
        const qint64 levels = cert->kind() == Security::SecCertificate::leaf ? 2 : 1;
        mPurpose->setText(certificateProxy::purposeFromSubjectSummary(summaryLong));
        const bool trusted = cert->evalulateTrustAndAuthority(reason, levels);
        if (trusted && !cert->hasPrivateKey())
            reason = QStringLiteral("Certificate is missing Private Key");
        else if (!trusted && reason.trimmed().isEmpty())
            // A blank reason is none: shown trimmed it would hide the distrust.
            reason = QStringLiteral("This certificate is untrusted");
        mAuthorityInfo->setText(QStringLiteral("Authority: ") + cert->issuedBy());
    }

    mErrorMessage->setText(reason.trimmed());
    const bool fullColour = Tarnkit::fullColorToolbarIconsShouldUse();
    if (!reason.isEmpty())
        setIcon(!cert ? iconMissing() : fullColour ? icons::keychainCertificateinvalid() : iconStop());
    else
        setIcon(fullColour ? icons::keychainCertificateStd() : icons::checkmarkGreen());
    setDefaultCollapsed(true);
    setHeight(std::trunc(double(mSubjectSummary->top() + mSubjectSummary->height() + 8)));
    fitWidths();
    updateLayout();
}

void ncdCertificateRow::forceError(const QString& message)
{
    mErrorMessage->setText(message.trimmed());
    setIcon(iconStop());
}

void ncdCertificateRow::setHelpLink(const QString& address)
{
    helpLink = address;
    actionButtonValue = 1;
}

void ncdCertificateRow::actionButton_Pressed()
{
    if (actionButtonValue != 1)
        return;
    (void)kx::system::workspace::open(helpLink.isEmpty() ? shell::settings::kCertificatesListPage : helpLink);
}

void ncdCertificateRow::DisclosureTriangle1_Action()
{
    if (!updating)
        setCollapsed(!mTriangle->value());
}

void ncdCertificateRow::fitWidths()
{
    for (kx::ui::Label* label : {mExpiryDate, mSerialNumber, mKeychainLabel})
        label->setWidth(std::trunc(labelMeasuring::intrinsicContentSize(*label).width()));
}

void ncdCertificateRow::Event_Open()
{
    // The triangle is worked by mouse only; the keyboard stays in the list.
    if (QWidget* triangle = mTriangle->widget())
        triangle->setFocusPolicy(Qt::NoFocus);
    TWStackViewItem::Event_Open();
}

void ncdCertificateRow::Event_Close()
{
    micon = kx::ns::Ref<kx::ns::Object>();
    TWStackViewItem::Event_Close();
}
