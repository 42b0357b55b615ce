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
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextStyle.h"

#include <QLocale>

#include <cmath>

namespace {

const QString kDevicesHeader = QStringLiteral("Restricted Devices List");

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
    using P = provisionProfileInformation;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::keep;
    using kx::ui::table::label;
    using kx::ui::table::make;
    using kx::ui::table::set;
    // Page panels keep window coordinates for their pages' controls.
    const auto list = [](const char* name, int top, int height, bool lockBottom, std::function<void(TWListboxForAqua&)> settings,
                         TWListboxForAqua* P::*member) {
        return Row{.name = name, .parent = "TabPanel1", .page = 0,
                   .left = 20, .top = top, .width = 560, .height = height, .lockRight = true, .lockBottom = lockBottom,
                   .make = make<TWListboxForAqua>(),
                   .settings = set<TWListboxForAqua>(std::move(settings)),
                   .handlers = [member](P& w, Control& c) { w.*member = &as<TWListboxForAqua>(c); }};
    };
    const std::vector<Row> rows = {
        {.name = "SegmentedButton1", .left = 200, .top = 10, .width = 200, .height = 24, .lockLeft = false,
         .make = make<kx::ui::SegmentedControl>(),
         .settings = set<kx::ui::SegmentedControl>([](kx::ui::SegmentedControl& segments) {
             segments.AddSegment(QStringLiteral("Summary"), 100);
             segments.AddSegment(QStringLiteral("XML Data"), 100);
             segments.setSelectedSegmentIndex(0);
         }),
         .handlers = [](P& w, Control& c) {
             w.mSegmentedButton1 = &as<kx::ui::SegmentedControl>(c);
             w.mSegmentedButton1->SizeToFit();
             w.mSegmentedButton1->Action.attach([&w](Control&, int index) { w.SegmentedButton1_Pressed(index); });
         }},
        {.name = "TabPanel1", .left = 20, .top = 45, .width = 560, .height = 435, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::PagePanel>(),
         .settings = set<kx::ui::PagePanel>([](kx::ui::PagePanel& panel) {
             panel.Append();
             panel.Append();
             panel.setValue(0);
         }),
         .handlers = [](P& w, Control& c) { w.mTabPanel1 = &as<kx::ui::PagePanel>(c); }},
        label<P>({.name = "tLabel", .index = 0, .parent = "TabPanel1", .page = 0,
                  .left = 20, .top = 45, .width = 120, .height = 20},
                 {.text = "Application Name:", .align = kx::ui::TextAlign::Right},
                 [](P& w, kx::ui::Label& made) {
                     w.mtLabel[0] = &made;
                     made.Open.attach([&w, &made](Control&) { w.tLabel_Open(made); });
                 }),
        label<P>({.name = "tLabel", .index = 1, .parent = "TabPanel1", .page = 0,
                  .left = 20, .top = 71, .width = 120, .height = 20},
                 {.text = "Valid Through", .align = kx::ui::TextAlign::Right},
                 [](P& w, kx::ui::Label& made) {
                     w.mtLabel[1] = &made;
                     made.Open.attach([&w, &made](Control&) { w.tLabel_Open(made); });
                 }),
        label<P>({.name = "tLabel", .index = 2, .parent = "TabPanel1", .page = 0,
                  .left = 20, .top = 98, .width = 120, .height = 20},
                 {.text = "Platforms:", .align = kx::ui::TextAlign::Right},
                 [](P& w, kx::ui::Label& made) {
                     w.mtLabel[2] = &made;
                     made.Open.attach([&w, &made](Control&) { w.tLabel_Open(made); });
                 }),
        label<P>({.name = "applicationName", .parent = "TabPanel1", .page = 0,
                  .left = 152, .top = 45, .width = 428, .height = 20, .lockRight = true},
                 {}, keep(&P::mapplicationName)),
        label<P>({.name = "profileCreated", .parent = "TabPanel1", .page = 0,
                  .left = 152, .top = 71, .width = 428, .height = 20, .lockRight = true},
                 {}, keep(&P::mprofileCreated)),
        label<P>({.name = "profilePlatorms", .parent = "TabPanel1", .page = 0,
                  .left = 152, .top = 98, .width = 428, .height = 20, .lockRight = true},
                 {}, keep(&P::mprofilePlatorms)),
        list("certificateList", 127, 86, false,
             [](TWListboxForAqua& certificates) {
                 certificates.setColumnCount(2);
                 certificates.setColumnWidths(QStringLiteral("*, 150"));
                 certificates.setHasHeader(true);
                 certificates.setInitialValue(QStringLiteral("Certificate Summary\tExpires"));
                 certificates.setHasVerticalScrollbar(true);
                 certificates.setRowHeight(20);
             },
             &P::mcertificateList),
        list("restrictedDevicesList", 226, 86, false,
             [](TWListboxForAqua& devices) {
                 devices.setColumnCount(1);
                 devices.setHasHeader(true);
                 devices.setInitialValue(kDevicesHeader);
             },
             &P::mrestrictedDevicesList),
        list("entitlements", 324, 156, true,
             [](TWListboxForAqua& allowed) {
                 allowed.setColumnCount(2);
                 allowed.setHasHeader(true);
                 allowed.setInitialValue(QStringLiteral("Allowed Entitlements\tValue"));
             },
             &P::mentitlements),
        {.name = "TextArea1", .parent = "TabPanel1", .page = 1,
         .left = 20, .top = 45, .width = 560, .height = 435, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::TextArea>(),
         .settings = set<kx::ui::TextArea>([](kx::ui::TextArea& xml) {
             xml.setReadOnly(true);
             xml.setScrollbarVertical(true);
             kx::ui::TextStyle style;
             style.fontName = QStringLiteral("menlo");
             style.fontSize = 11;
             xml.setTextStyle(style);
         }),
         .handlers = [](P& w, Control& c) { w.mTextArea1 = &as<kx::ui::TextArea>(c); }},
        {.name = "closeAnimation", .hasFrame = false,
         .make = make<NSWindowCloseAnimation>(),
         .handlers = [](P& w, Control& c) { w.mcloseAnimation = &as<NSWindowCloseAnimation>(c); }},
        {.name = "TWWBM", .hasFrame = false,
         .make = make<TWWallpaperConcealer>(),
         .handlers = [](P& w, Control& c) { w.mTWWBM = &as<TWWallpaperConcealer>(c); }},
    };
    kx::ui::table::Builder<P>(*this, "provisionProfileInformation").buildAll(rows);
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
