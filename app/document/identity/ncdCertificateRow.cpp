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
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "app/core/services/ShellSettings.h"

#include <QWidget>

#include <cmath>


namespace {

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

    using R = ncdCertificateRow;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // The detail labels sit on the canvas; their frames are in the row's coordinates.
    const auto small = [](const char* name, int left, int top, int width, bool lockRight, kx::ui::Label* R::*member,
                          std::function<void(kx::ui::Label&)> more = {}) {
        return kx::ui::table::Row<R>{.name = name, .parent = "Canvas1", .left = left, .top = top, .width = width,
                                     .height = 16, .lockRight = lockRight,
                                     .make = make<kx::ui::Label>(),
                                     .handlers = [member, more](R& r, Control& c) {
                                         r.*member = &as<kx::ui::Label>(c);
                                         (r.*member)->setFontName(QStringLiteral("SmallSystem"));
                                         if (more)
                                             more(*(r.*member));
                                     }};
    };
    const kx::ui::table::Rows<R> rows = {
        {.name = "subjectSummary", .left = 60, .top = 4, .width = 317, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](R& r, Control& c) {
             r.mSubjectSummary = &as<kx::ui::Label>(c);
             r.mSubjectSummary->setFontName(QStringLiteral("System"));
             r.mSubjectSummary->setSelectable(true);
         }},
        {.name = "expiryDate", .left = 369, .top = 6, .width = 111, .height = 16, .lockLeft = false, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](R& r, Control& c) {
             r.mExpiryDate = &as<kx::ui::Label>(c);
             r.mExpiryDate->setFontName(QStringLiteral("SmallSystem"));
             r.mExpiryDate->setTextAlign(kx::ui::TextAlign::Right);
         }},
        {.name = "iconDiplay", .left = 33, .top = 5, .width = 20, .height = 20,
         .make = make<iconWell>(),
         .handlers = [](R& r, Control& c) { r.mIconDiplay = &as<iconWell>(c); }},
        {.name = "actionButton", .left = 400, .top = -34, .width = 80, .height = 18, .lockLeft = false, .lockRight = true,
         .visible = false,
         .make = make<kx::ui::PushButton>(),
         .handlers = [](R& r, Control& c) {
             r.mActionButton = &as<kx::ui::PushButton>(c);
             r.mActionButton->setCaption(kCaptionDownload.text());
             r.mActionButton->Action.attach([&r](Control&) { r.actionButton_Pressed(); });
         }},
        {.name = "DisclosureTriangle1", .left = 10, .top = 7, .width = 18, .height = 18,
         .make = make<TWDisclosureTriangle>(),
         .handlers = [](R& r, Control& c) {
             r.mTriangle = &as<TWDisclosureTriangle>(c);
             r.mTriangle->setValue(false);
             r.mTriangle->Action.attach([&r](Control&) { r.DisclosureTriangle1_Action(); });
         }},
        {.name = "Canvas1", .left = 0, .top = 23, .width = 500, .height = 77, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::Canvas>(),
         .handlers = [](R& r, Control& c) {
             r.mCanvas = &as<kx::ui::Canvas>(c);
             r.mCanvas->setTransparent(true);
         }},
        small("errorMessageDisplay", 60, 25, 424, true, &R::mErrorMessage,
              [](kx::ui::Label& label) {
                  label.setBold(true);
                  label.setVisible(false);
              }),
        small("serialNumber", 60, 61, 147, false, &R::mSerialNumber, [](kx::ui::Label& label) { label.setSelectable(true); }),
        small("tLabel", 220, 61, 50, false, &R::mTLabel,
              [](kx::ui::Label& label) {
                  label.setTextAlign(kx::ui::TextAlign::Right);
                  label.setText(QStringLiteral("Keychain:"));
              }),
        small("keychainLabel", 276, 61, 90, false, &R::mKeychainLabel),
        small("certificatePurpose", 60, 43, 424, true, &R::mPurpose),
        small("authorityInfo", 60, 79, 424, true, &R::mAuthorityInfo),
    };
    kx::ui::table::Builder<R>(*this, "ncdCertificateRow").buildAll(rows);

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
