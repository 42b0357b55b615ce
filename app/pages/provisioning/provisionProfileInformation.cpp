#include "app/pages/provisioning/provisionProfileInformation.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/TWListboxForAqua.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/ImageConversion.h"

#include "shared/bundle/provisioningProfileObject.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NSArray.h"
#include "shared/kit/NSDictionary.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/SecurityLookups.h"
#include "shared/signing/SigningServices.h"

#include "platform/core/MemoryBlock.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextStyle.h"

#include <QLocale>

#include <cmath>

namespace {

const QString kDevicesHeader = QStringLiteral("Restricted Devices List");

template <typename T>
std::unique_ptr<T> made(const char* name, int left, int top, int width, int height, bool lockLeft, bool lockTop,
                        bool lockRight, bool lockBottom)
{
    auto control = std::make_unique<T>();
    control->setName(QString::fromLatin1(name));
    control->setFrame(left, top, width, height);
    control->setLocks(lockLeft, lockTop, lockRight, lockBottom);
    return control;
}

// "1/5/24 at 3:45 PM": the short date and the short time.
QString shortDateAndTime(const kx::DateTime& date)
{
    const QLocale locale;
    return locale.toString(QDate(date.year(), date.month(), date.day()), QLocale::ShortFormat) + Tarnkit::kDateCaptionAt() +
           locale.toString(QTime(date.hour(), date.minute(), date.second()), QLocale::ShortFormat);
}

QString abbreviated(const std::optional<kx::DateTime>& date)
{
    return date ? Tarnkit::abbreviatedDateAndTime(*date) : QString();
}

// An array element or device entry read as text; nested containers by kind.
QString elementText(const kx::Variant& value)
{
    if (value.kind() == kx::Variant::String)
        return value.toString();
    if (Foundation::NSArray::fromVariant(value))
        return QStringLiteral("array");
    if (value.toObject<Foundation::NSDictionary>())
        return QStringLiteral("dictionary");
    return Tarnkit::stringValue(value);
}

// The picture of a certificate row from the security interface bundle.
std::shared_ptr<kx::ui::Picture> certificatePicture(bool found)
{
    const std::shared_ptr<Security::SecurityInterfaceBundle> bundle = Security::securityInterfaceBundle();
    if (!bundle)
        return nullptr;
    const Security::ImageHandle image =
        bundle->imageForResource(found ? QStringLiteral("CertSmallStd") : QStringLiteral("CertSmallStd_Invalid"));
    if (!image)
        return nullptr;
    return Tarnkit::radoPictureFromNSImage(static_cast<const kx::ns::Object*>(image.get()), 16, 16, 1.0, true);
}

} // namespace

// ---- making ----

std::shared_ptr<provisionProfileInformation> provisionProfileInformation::createWithProfile(const kx::FileItem& file)
{
    if (file.isNull())
        return nullptr;
    QString error;
    const std::shared_ptr<provisioningProfileObject> read = provisioningProfileObject::createWithFile(file, error);
    if (!read) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to read the file \"") + file.displayName() + QStringLiteral("\"."),
                             error, QStringLiteral("provisionProfileInformation.createWithProfile"), file);
        return nullptr;
    }
    auto window = std::make_shared<provisionProfileInformation>();
    window->Show();
    window->file(file);
    window->profile(read);
    return window;
}

provisionProfileInformation::provisionProfileInformation() : kx::ui::Window(Type::Document)
{
    setTitle(QStringLiteral("Untitled"));
    setBounds(left(), top(), 600, 500);
    setMinimumSize(64, 64);
    setResizeable(true);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(true);
    setFullScreenButton(false);
    setBackgroundColor(std::nullopt);
    buildControls();
}

provisionProfileInformation::~provisionProfileInformation() = default;

void provisionProfileInformation::buildControls()
{
    auto segments = made<kx::ui::SegmentedControl>("SegmentedButton1", 200, 10, 200, 24, false, true, false, false);
    segments->AddSegment(QStringLiteral("Summary"), 100);
    segments->AddSegment(QStringLiteral("XML Data"), 100);
    segments->setSelectedSegmentIndex(0);
    mSegmentedButton1 = addControl(std::move(segments));
    mSegmentedButton1->SizeToFit();
    mSegmentedButton1->Action.attach([this](kx::ui::Control&, int index) { SegmentedButton1_Pressed(index); });

    auto panel = made<kx::ui::PagePanel>("TabPanel1", 20, 45, 560, 435, true, true, true, true);
    panel->Append();
    panel->Append();
    panel->setValue(0);
    mTabPanel1 = addControl(std::move(panel));

    // Page panels keep window coordinates for their pages' controls.
    const char* captions[3] = {"Application Name:", "Valid Through", "Platforms:"};
    const int rows[3] = {45, 71, 98};
    for (int index = 0; index < 3; ++index) {
        auto caption = made<kx::ui::Label>("tLabel", 20, rows[index], 120, 20, true, true, false, false);
        caption->setIndex(index);
        caption->setTextAlign(kx::ui::TextAlign::Right);
        caption->setText(QString::fromLatin1(captions[index]));
        mtLabel[index] = mTabPanel1->addControlToPage(std::move(caption), 0);
        kx::ui::Label* member = mtLabel[index];
        member->Open.attach([this, member](kx::ui::Control&) { tLabel_Open(*member); });
    }
    mapplicationName = mTabPanel1->addControlToPage(
        made<kx::ui::Label>("applicationName", 152, 45, 428, 20, true, true, true, false), 0);
    mprofileCreated = mTabPanel1->addControlToPage(
        made<kx::ui::Label>("profileCreated", 152, 71, 428, 20, true, true, true, false), 0);
    mprofilePlatorms = mTabPanel1->addControlToPage(
        made<kx::ui::Label>("profilePlatorms", 152, 98, 428, 20, true, true, true, false), 0);

    auto certificates = made<TWListboxForAqua>("certificateList", 20, 127, 560, 86, true, true, true, false);
    certificates->setColumnCount(2);
    certificates->setColumnWidths(QStringLiteral("*, 150"));
    certificates->setHasHeader(true);
    certificates->setInitialValue(QStringLiteral("Certificate Summary\tExpires"));
    certificates->setHasVerticalScrollbar(true);
    certificates->setRowHeight(20);
    mcertificateList = mTabPanel1->addControlToPage(std::move(certificates), 0);

    auto devices = made<TWListboxForAqua>("restrictedDevicesList", 20, 226, 560, 86, true, true, true, false);
    devices->setColumnCount(1);
    devices->setHasHeader(true);
    devices->setInitialValue(kDevicesHeader);
    mrestrictedDevicesList = mTabPanel1->addControlToPage(std::move(devices), 0);

    auto allowed = made<TWListboxForAqua>("entitlements", 20, 324, 560, 156, true, true, true, true);
    allowed->setColumnCount(2);
    allowed->setHasHeader(true);
    allowed->setInitialValue(QStringLiteral("Allowed Entitlements\tValue"));
    mentitlements = mTabPanel1->addControlToPage(std::move(allowed), 0);

    auto xml = made<kx::ui::TextArea>("TextArea1", 20, 45, 560, 435, true, true, true, true);
    xml->setReadOnly(true);
    xml->setScrollbarVertical(true);
    kx::ui::TextStyle style;
    style.fontName = QStringLiteral("menlo");
    style.fontSize = 11;
    xml->setTextStyle(style);
    mTextArea1 = mTabPanel1->addControlToPage(std::move(xml), 1);

    mcloseAnimation = addControl(std::make_unique<NSWindowCloseAnimation>());
    mcloseAnimation->setName(QStringLiteral("closeAnimation"));
    mTWWBM = addControl(std::make_unique<TWWallpaperConcealer>());
    mTWWBM->setName(QStringLiteral("TWWBM"));
}

kx::ui::Label* provisionProfileInformation::tLabel(int index) const
{
    return index >= 0 && index < 3 ? mtLabel[index] : nullptr;
}

// ---- the file and the profile ----

void provisionProfileInformation::file(const kx::FileItem& value)
{
    // The plain path: the window names the file it was opened on.
    mfile = value;
    Tarnkit::NSDocument(*this, Tarnkit::NSDocumentCreateFromFolderItem(&mfile));
    setTitle(mfile.displayName());
}

void provisionProfileInformation::profile(const std::shared_ptr<provisioningProfileObject>& value)
{
    mprofile = value;
    if (!mprofile)
        return;
    provisioningProfileObject& shown = *mprofile;

    mprofileCreated->setText(abbreviated(shown.creationDate()) + QStringLiteral(" ~ ") + abbreviated(shown.expirationDate()));
    mprofilePlatorms->setText(shown.platforms().join(QStringLiteral("; ")));
    fillCertificates(shown);
    fillDevices(shown);

    const QString identifier = fillEntitlements(shown);
    QString name = shown.applicationName();
    if (!identifier.isEmpty()) {
        const QString bundlePart = Tarnkit::removeFirstText(identifier, shown.teamIdentifier() + QStringLiteral("."));
        name += QStringLiteral(" (") + bundlePart + QStringLiteral(")");
    }
    mapplicationName->setText(name);

    // A dictionary that cannot be serialised leaves the page empty.
    kx::ns::Ref<kx::ns::Error> error;
    const kx::MemoryBlock xml = Foundation::NSDictionaryToString(shown.NSDictionaryValue(), 100, error);
    mTextArea1->setText(xml.isNull() ? QString() : QString::fromUtf8(xml.bytes(0, xml.size())));
}

void provisionProfileInformation::fillCertificates(provisioningProfileObject& profile)
{
    for (const Security::SecCertificateRef& certificate : profile.certificates()) {
        if (!certificate)
            continue;
        const QString summary = certificate->subjectSummary();
        const std::optional<kx::DateTime> expiry = certificate->expiryDate();
        mcertificateList->AddRow(summary, expiry ? shortDateAndTime(*expiry) : QString());
        const int row = mcertificateList->lastAddedRowIndex();
        mcertificateList->setCellHelpTag(row, 0, QStringLiteral("Certificate not found on this machine."));

        // A failed search counts as no match.
        QString lookupError;
        Security::SecCertificateRef match;
        const QString serial = certificate->serialNumber();
        for (const Security::SecCertificateRef& candidate : Security::certificatesbyName(summary, lookupError)) {
            if (candidate && Tarnkit::sameText(candidate->serialNumber(), serial)) {
                match = candidate;
                break;
            }
        }
        if (match) {
            QString reason;
            const bool trusted = match->evalulateTrust(reason);
            mcertificateList->setCellHelpTag(
                row, 0,
                match->longDescription() + u'\n' + QStringLiteral("Serial number: ") + match->serialNumber() + u'\n' +
                    QStringLiteral("On Keychain: ") + match->getKeychainName() + u'\n' + QStringLiteral("Trusted: ") +
                    (trusted ? QStringLiteral("YES") : QStringLiteral("NO - ") + reason));
        }
        mcertificateList->setRowImageAt(row, certificatePicture(bool(match)));
    }
}

void provisionProfileInformation::fillDevices(provisioningProfileObject& profile)
{
    if (!profile.isRestrictedToDevices()) {
        // The entitlements take the device list's place, their bottom kept.
        mrestrictedDevicesList->setVisible(false);
        const double bottom = mentitlements->top() + mentitlements->height();
        mentitlements->setTop(mrestrictedDevicesList->top());
        mentitlements->setHeight(bottom - mrestrictedDevicesList->top());
        return;
    }
    mrestrictedDevicesList->setVisible(true);
    const QString thisMac = provisioningProfileObject::machineProvisioningUUID();
    bool found = false;
    if (const std::shared_ptr<Foundation::NSArray> devices = profile.restrictedDevices()) {
        for (std::uint64_t index = 0; index < devices->count(); ++index) {
            const QString entry = elementText(devices->objectAtIndex(std::int64_t(index)));
            if (!thisMac.isEmpty() && Tarnkit::sameText(entry, thisMac)) {
                found = true;
                mrestrictedDevicesList->AddRow(entry + QStringLiteral(" (this Mac)"));
            } else {
                mrestrictedDevicesList->AddRow(entry);
            }
        }
    }
    if (!found)
        mrestrictedDevicesList->setHeading(0, mrestrictedDevicesList->heading(0) +
                                                  QStringLiteral(" - ⚠️ Current Mac not found in this list."));
}

QString provisionProfileInformation::fillEntitlements(provisioningProfileObject& profile)
{
    QString identifier;
    const std::shared_ptr<Foundation::NSDictionary> allowed = profile.entitlements();
    const std::shared_ptr<Foundation::NSArray> keys = allowed ? allowed->allKeys() : nullptr;
    for (std::uint64_t index = 0; keys && index < keys->count(); ++index) {
        const QString key = keys->stringAtIndex(std::int64_t(index));
        const kx::Variant value = allowed->value(key);
        if (Tarnkit::sameText(key, QStringLiteral("application-identifier")) ||
            Tarnkit::sameText(key, QStringLiteral("com.apple.application-identifier")))
            identifier = elementText(value);
        QString text;
        if (entitlementText(value, text))
            mentitlements->AddRow(key, text);
    }
    return identifier;
}

bool provisionProfileInformation::entitlementText(const kx::Variant& value, QString& text)
{
    switch (value.kind()) {
    case kx::Variant::String:
        text = value.toString();
        return true;
    case kx::Variant::Boolean:
        text = Tarnkit::stringValue(value);
        return true;
    case kx::Variant::Int32:
    case kx::Variant::Int64:
        text = value.toString();
        return true;
    case kx::Variant::Double:
        text = decimalText(value.toDouble());
        return true;
    default:
        break;
    }
    if (const std::shared_ptr<Foundation::NSArray> array = Foundation::NSArray::fromVariant(value)) {
        QStringList quoted;
        for (std::uint64_t index = 0; index < array->count(); ++index)
            quoted << u'"' + elementText(array->objectAtIndex(std::int64_t(index))) + u'"';
        text = quoted.join(QStringLiteral("; "));
        return true;
    }
    // Dictionaries, dates, data and single-precision numbers get no row.
    return false;
}

QString provisionProfileInformation::decimalText(double value)
{
    const QLocale locale;
    QString text = locale.toString(std::fabs(value), 'f', 2);
    // The mask writes no zero before the point.
    const QString zero = locale.zeroDigit() + locale.decimalPoint();
    if (text.startsWith(zero))
        text.remove(0, locale.zeroDigit().size());
    if (value < 0)
        text.prepend(locale.negativeSign());
    const QString noFraction = locale.decimalPoint() + locale.zeroDigit() + locale.zeroDigit();
    const qsizetype at = text.indexOf(noFraction);
    if (at >= 0)
        text.remove(at, noFraction.size());
    // The mask gives nothing at all for zero; a row reading 0 says more.
    if (text.isEmpty() || text == locale.negativeSign())
        text = locale.zeroDigit();
    return text;
}

// ---- the window's events ----

void provisionProfileInformation::tLabel_Open(kx::ui::Label& caption)
{
    AppKit::setTextNSColor(caption, AppKit::NSColor_system("secondaryLabelColor"));
}

void provisionProfileInformation::SegmentedButton1_Pressed(int segmentIndex)
{
    if (segmentIndex >= 0 && segmentIndex < mTabPanel1->PanelCount())
        mTabPanel1->setValue(segmentIndex);
}

void provisionProfileInformation::centreSegments()
{
    mSegmentedButton1->setLeft(std::floor((width() - mSegmentedButton1->width()) / 2.0));
}

void provisionProfileInformation::Event_Open()
{
    // Document-window animation where animations are in use; never tabs.
    if (Tarnkit::animationUse())
        manimationBehavior = 3;
    mtabbingMode = 2;
    centreSegments();
    kx::ui::Window::Event_Open();
}

bool provisionProfileInformation::Event_CancelClose(bool appQuitting)
{
    if (!appQuitting && mcloseAnimation->shouldAnimate()) {
        mcloseAnimation->animate();
        return true;
    }
    return kx::ui::Window::Event_CancelClose(appQuitting);
}

void provisionProfileInformation::Event_Activate()
{
    if (!mfile.isNull() && !Tarnkit::sameText(mfile.displayName(), title()))
        setTitle(mfile.displayName());
    Refresh();
    kx::ui::Window::Event_Activate();
}

void provisionProfileInformation::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (Tarnkit::backgroundTextureUseHoneyComb())
        Tarnkit::fillRectangleWithHoneyCombTexture(g, 0, 0, width(), height());
    kx::ui::Window::Event_Paint(g, areas);
}

void provisionProfileInformation::Event_Resized()
{
    centreSegments();
    kx::ui::Window::Event_Resized();
}

void provisionProfileInformation::Event_Resizing()
{
    centreSegments();
    kx::ui::Window::Event_Resizing();
}
