#include "app/pages/capabilities/cGroupAccessPersonalData.h"

#include "app/pages/base/pageRows.h"
#include "app/pages/capabilities/usageDescriptions.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/services/sharedStrings.h"

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Runtime.h"

using pageBinding::Blank;

namespace {

constexpr int kPersonalDataDesignWidth = 800;
constexpr int kPersonalDataDesignHeight = 289;

// The system applications whose icons stand for the rows, by member index;
// member 6 (Motion) shows a system image instead.
constexpr std::array<const char*, 9> kRowApplications{"com.apple.iCal",        "com.apple.AddressBook",
                                                      "com.apple.Photos",      "com.apple.reminders",
                                                      "com.apple.Music",       "com.apple.Home",
                                                      nullptr,                 "com.apple.Siri",
                                                      "com.apple.VoiceMemos"};
constexpr int kMotionIcon = 6;

// The usage texts, in fill order: the field's name (its handler is
// "<name>_TextChange"), its Info.plist key, its hint and its variant.
struct usageRow {
    cGroupAccessPersonalData::Usage which;
    const char* name;
    const char* key;
    const char* hint;
    usageDescriptions::Variant variant;
};
using P = cGroupAccessPersonalData;
using usageDescriptions::Variant;
constexpr usageRow kUsages[] = {
    {P::Calendar, "calendarUsage", "NSCalendarsUsageDescription", "Calendar usage (macOS 10.14+)", Variant::D},
    {P::Contacts, "contactsUsage", "NSContactsUsageDescription", "Contacts usage (macOS 10.14+)", Variant::D},
    {P::Photos, "photosUsage", "NSPhotoLibraryUsageDescription", "Photos usage (macOS 10.14+)", Variant::D},
    {P::Reminders, "remindersUsage", "NSRemindersUsageDescription", "Reminders usage (macOS 10.14+)", Variant::C},
    {P::Music, "appleMusicUsage", "NSAppleMusicUsageDescription", "Apple Music usage (macOS 11.0+)", Variant::C},
    {P::HomeKit, "homeKitUsage", "NSHomeKitUsageDescription", "Home Kit usage (macOS 11.0+)", Variant::C},
    {P::Motion, "motionUsage", "NSMotionUsageDescription", "Motion usage (macOS 10.15+)", Variant::C},
    {P::Siri, "siriUsage", "NSSiriUsageDescription", "Siri usage (macOS 11.0+)", Variant::C},
    {P::Speech, "speechUsage", "NSSpeechRecognitionUsageDescription", "Speech recognition usage (macOS 10.15+)", Variant::C},
};
// A row is found by its field's place in the enumeration.
constexpr bool inUsageOrder()
{
    for (int index = 0; index < P::UsageCount; ++index)
        if (kUsages[index].which != index)
            return false;
    return true;
}
static_assert(std::size(kUsages) == P::UsageCount && inUsageOrder());

kx::ns::Object* userImage()
{
    kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSImageNameUser"));
    if (image)
        kx::ns::sendMessage(image, "setTemplate:", {true});
    return image;
}

} // namespace

cGroupAccessPersonalData::cGroupAccessPersonalData()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Personal Data"), .icon = userImage,
                                 .identifier = rowIdentifier(), .width = kPersonalDataDesignWidth, .height = kPersonalDataDesignHeight});
    // Designed 800 wide, the page is shown narrower: a title locked at the
    // right would lose its width with the page (186 - 222 at 578), so it
    // keeps its own.
    made.sectionTitle()->setWidth(186);
    made.sectionTitle()->setLocks(true, true, false, false);
    // The frame's body is the layout's captionless box, locked left, top and
    // right: collapsing clips it rather than squeezing its rows.
    mgeneral = made.body();
    mgeneral->setName(QStringLiteral("general"));
    mgeneral->setLocks(true, true, true, false);

    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Page coordinates, inside the box; the rows lie 25 points apart.
    const auto rowIcon = [](int index, int left, int top) {
        return pageRows::Row<P>{.control = {.name = "tlabelIcon", .index = index, .parent = "general", .left = left,
                                            .top = top, .width = 16, .height = 20,
                                            .make = make<tlabelIconMember>(),
                                            .handlers = [index](P& p, Control& c) {
                                                auto& made = as<tlabelIconMember>(c);
                                                made.Open.attach([&p](iconWell& well) { p.tlabelIcon_Open(well); });
                                                p.mtlabelIcon[std::size_t(index)] = &made;
                                            }}};
    };
    const auto rowLabel = [](int index, const char* text, int top, int width) {
        return pageRows::Row<P>{.control = {.name = "privacyLabel", .index = index, .parent = "general", .left = 73,
                                            .top = top, .width = width, .height = 20,
                                            .make = make<privacyLabelMember>(),
                                            .handlers = [index](P& p, Control& c) {
                                                p.mprivacyLabel[std::size_t(index)] = &as<privacyLabelMember>(c);
                                            }},
                                .label = text};
    };
    const auto usageField = [](Usage which, int top, int width) {
        const usageRow& row = kUsages[which];
        return pageRows::Row<P>{.control = {.name = row.name, .parent = "general", .left = 154, .top = top,
                                            .width = width, .height = 22, .lockRight = true,
                                            .make = make<textFieldWithTag>(),
                                            .handlers = [&row](P& p, Control& c) {
                                                auto& made = as<textFieldWithTag>(c);
                                                // The advice (localized); the layout's own properties
                                                // carry no tooltip.
                                                made.setHelpTag(sharedStrings::kPrivacyHelpTag());
                                                made.tag = QString::fromLatin1(row.key);
                                                made.setHint(QString::fromLatin1(row.hint));
                                                p.musage[std::size_t(row.which)] = &made;
                                            }}};
    };
    const auto mark = [](int index, int top) {
        return pageRows::Row<P>{.control = {.name = "reqIcon", .index = index, .parent = "general", .left = 746,
                                            .top = top, .width = 22, .height = 22, .lockLeft = false, .lockRight = true,
                                            .make = make<reqIconMember>(),
                                            .handlers = [index](P& p, Control& c) {
                                                p.mreqIcon[std::size_t(index)] = &as<reqIconMember>(c);
                                            }}};
    };
    const auto entitlementBox = [](const char* name, const char* caption, const char* key, int top,
                                   checkBoxWithTag* P::*member) {
        return pageRows::Row<P>{.control = {.name = name, .parent = "general", .left = 30, .top = top, .width = 131,
                                            .height = 20,
                                            .make = make<checkBoxWithTag>(),
                                            .handlers = [key, member](P& p, Control& c) {
                                                auto& made = as<checkBoxWithTag>(c);
                                                // The key lives in the box's tag from its Open on; a
                                                // page filled outside a window has it already.
                                                const QString entitlement = QString::fromLatin1(key);
                                                made.tag = entitlement;
                                                made.Open.attach([entitlement](TWCheckBox& opened) { opened.tag = entitlement; });
                                                p.*member = &made;
                                            }},
                                .label = caption};
    };

    const pageRows::Rows<P> rows = {
        rowIcon(4, 52, 55),
        // U+F8FF stays as it is; the fallback font draws it.
        rowLabel(0, "\xEF\xA3\xBF Music", 55, 79),
        usageField(Music, 55, 614),
        mark(0, 80),
        usageField(Calendar, 80, 580),
        entitlementBox("calendarEntitlement", "      Calendar", "com.apple.security.personal-information.calendars", 80,
                       &P::mcalendarEntitlement),
        rowIcon(0, 51, 80),
        usageField(Contacts, 105, 580),
        mark(1, 105),
        entitlementBox("contactsEntitlement", "      Contacts", "com.apple.security.personal-information.addressbook", 105,
                       &P::mcontactsEntitlement),
        rowIcon(1, 51, 105),
        rowIcon(5, 51, 130),
        rowLabel(2, "Home Kit", 130, 80),
        usageField(HomeKit, 130, 614),
        rowIcon(6, 51, 155),
        rowLabel(3, "Motion", 155, 70),
        usageField(Motion, 155, 614),
        entitlementBox("photosEntitlement", "      Photos", "com.apple.security.personal-information.photos-library", 180,
                       &P::mphotosEntitlement),
        usageField(Photos, 180, 580),
        mark(2, 180),
        rowIcon(2, 51, 180),
        usageField(Reminders, 205, 614),
        rowIcon(3, 51, 205),
        rowLabel(1, "Reminders", 205, 70),
        usageField(Siri, 230, 614),
        rowIcon(7, 51, 230),
        rowLabel(4, "Siri", 231, 70),
        usageField(Speech, 255, 614),
        rowIcon(8, 51, 255),
        rowLabel(5, "Speech", 255, 70),
    };
    pageRows::build(*this, "cGroupAccessPersonalData", rows);

    // The fill: the boxes, then the texts, then the application's own texts
    // as hints; not the order the rows are made in, so they are bound here.
    for (checkBoxWithTag* box : {mcalendarEntitlement, mcontactsEntitlement, mphotosEntitlement})
        usageDescriptions::bindEntitlementBox(*this, box, box->tag.toString(), usageDescriptions::Recheck::First,
                                              box->name() + QStringLiteral("_Action"),
                                              Blank::RemovesWhenPresent);
    for (const usageRow& row : kUsages) {
        textFieldWithTag* field = usage(row.which);
        usageDescriptions::bindField(*this, field, field->tag, field->hint(), row.variant,
                                     field->name() + QStringLiteral("_TextChange"));
    }
    // Once taken from the application, a hint stays until the page is made
    // anew: a later fill never puts the layout's text back.
    fillStep([this](kestrixDocument& document) {
        usageDescriptions::showApplicationHints(document, {musage.begin(), musage.end()});
    });

    usageDescriptions::requirePair(*this, mreqIcon[0], mcalendarEntitlement, usage(Calendar));
    usageDescriptions::requirePair(*this, mreqIcon[1], mcontactsEntitlement, usage(Contacts));
    usageDescriptions::requirePair(*this, mreqIcon[2], mphotosEntitlement, usage(Photos));
}

TWDisclosureTriangle* cGroupAccessPersonalData::DisclosureTriangle1() const
{
    return madeFrame()->triangle();
}

iconWell* cGroupAccessPersonalData::sectionIcon() const
{
    return madeFrame()->sectionIcon();
}

kx::ui::Label* cGroupAccessPersonalData::sectionTitle() const
{
    return madeFrame()->sectionTitle();
}

cGroupAccessPersonalData::tlabelIconMember* cGroupAccessPersonalData::tlabelIcon(int index) const
{
    return index >= 0 && index < int(mtlabelIcon.size()) ? mtlabelIcon[std::size_t(index)] : nullptr;
}

cGroupAccessPersonalData::privacyLabelMember* cGroupAccessPersonalData::privacyLabel(int index) const
{
    return index >= 0 && index < int(mprivacyLabel.size()) ? mprivacyLabel[std::size_t(index)] : nullptr;
}

cGroupAccessPersonalData::reqIconMember* cGroupAccessPersonalData::reqIcon(int index) const
{
    return index >= 0 && index < int(mreqIcon.size()) ? mreqIcon[std::size_t(index)] : nullptr;
}

void cGroupAccessPersonalData::tlabelIcon_Open(iconWell& member)
{
    const int index = member.index();
    if (index == kMotionIcon) {
        member.setNSImage(AppKit::NSImage_withName(QStringLiteral("NSImageNameComputer")));
        return;
    }
    if (index < 0 || index >= int(kRowApplications.size()))
        return;
    // A missing application logs the miss and leaves the well empty.
    member.setNSImage(AppKit::NSImageForBundleIdentifier(QString::fromLatin1(kRowApplications[std::size_t(index)])));
}

void cGroupAccessPersonalData::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    if (!document)
        throw kx::NilObjectException(QStringLiteral("cGroupAccessPersonalData.displayData: no document"));
    controlsHolder::Event_displayData(document);
}

void cGroupAccessPersonalData::Event_collapsedChanged(bool collapsed)
{
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    mgeneral->visible(true);
}
