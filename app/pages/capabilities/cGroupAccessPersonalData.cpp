/*
 * Builds the personal data page from one table of rows and leaves most later work to the rows
 * themselves. The constructor makes the frame, names its body so that rows can find it as their
 * parent, builds the rows, and then ties the three entitlement boxes to their usage fields and
 * marks. The Usage enumeration indexes both kUsages and the field array, so all three share one
 * order. When a document is shown, the rows fill by number: the texts from 1 to 9, then the
 * application's hints at 10. Row icons are fetched when their wells open.
 */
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

// The size the row coordinates below are written for. The widest usage fields end at 768 (154 +
// 614), 32 short of the right edge, and follow that edge through lockRight when the page is shown
// at another width.
constexpr int kPersonalDataDesignWidth = 800;
// The last field starts at 255 and is 22 high, so it ends at 277 and leaves 12 points below it.
constexpr int kPersonalDataDesignHeight = 289;

// The system applications whose icons stand for the rows, by member index;
// member 6 (Motion) shows a system image instead.
constexpr std::array<const char*, 9> kRowApplications{"com.apple.iCal",        "com.apple.AddressBook",
                                                      "com.apple.Photos",      "com.apple.reminders",
                                                      "com.apple.Music",       "com.apple.Home",
                                                      nullptr,                 "com.apple.Siri",
                                                      "com.apple.VoiceMemos"};
// Index 6 holds a null pointer in kRowApplications, so tlabelIcon_Open has to test for this value
// before it reads the table.
constexpr int kMotionIcon = 6;

// The usage texts, in fill order: the field's name (its handler is
// "<name>_TextChange"), its Info.plist key, its hint and its variant.
struct usageRow {
    // The position the row ought to have, kept so that the compile-time check below can compare it
    // with the place the row really has.
    cGroupAccessPersonalData::Usage which;
    // Also the control's name on the page, so renaming it changes the name of the field's handler
    // as well.
    const char* name;
    const char* key;
    // Just the layout's first text: the last step of the fill may replace it with the
    // application's own.
    const char* hint;
    // Passed on unread to usageField. D goes to the three texts that have a box beside them, C to
    // the rest.
    usageDescriptions::Variant variant;
};
using P = cGroupAccessPersonalData;
using usageDescriptions::Variant;
// The first three rows are also the three with a box and a mark, in the order of mreqIcon, so
// Usage values 0 to 2 and mark indexes 0 to 2 agree.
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
    // Looks for a row whose value differs from its index: if Contacts and Photos changed places,
    // index 1 would hold 2 and the result would be false.
    for (int index = 0; index < P::UsageCount; ++index)
        if (kUsages[index].which != index)
            return false;
    return true;
}
// The size is tested first, so a table that is too short fails there and the loop is not evaluated
// past its end. A reordered enumeration or a forgotten row thus stops the build instead of giving
// a field another field's Info.plist key.
static_assert(std::size(kUsages) == P::UsageCount && inUsageOrder());

// Serves as the frame's icon callback: makeFrame receives the function, not an image. A null
// result is possible and is returned as it is.
kx::ns::Object* userImage()
{
    kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSImageNameUser"));
    // A template image is drawn from its shape alone, in the colour its surroundings call for, so
    // the icon suits both light and dark appearance.
    if (image)
        kx::ns::sendMessage(image, "setTemplate:", {true});
    return image;
}

} // namespace

// The order matters: the frame first, since its body is the parent of the rows; then the table;
// then the pairs, which need the controls the table has made.
cGroupAccessPersonalData::cGroupAccessPersonalData()
{
    // The identifier is the key of the row's collapsed state, so a changed text would no longer
    // match a state recorded under the old one.
    pageFrame& made = makeFrame({.title = QStringLiteral("Personal Data"), .icon = userImage,
                                 .identifier = rowIdentifier(), .width = kPersonalDataDesignWidth, .height = kPersonalDataDesignHeight});
    // Designed 800 wide, the page is shown narrower: a title locked at the
    // right would lose its width with the page (186 - 222 at 578), so it
    // keeps its own.
    made.sectionTitle()->setWidth(186);
    // The arguments run left, top, right, bottom. Here the right edge is left free, unlike the
    // body below, which holds it.
    made.sectionTitle()->setLocks(true, true, false, false);
    // The frame's body is the layout's captionless box, locked left, top and
    // right: collapsing clips it rather than squeezing its rows.
    mgeneral = made.body();
    // The rows name their parent by this text, so it has to be set before pageRows::build and must
    // match their .parent.
    mgeneral->setName(QStringLiteral("general"));
    mgeneral->setLocks(true, true, true, false);

    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Page coordinates, inside the box; the rows lie 25 points apart. The
    // fill: the boxes, then the texts in the order of kUsages, then the
    // application's own texts as hints; not the order the rows are made in.
    constexpr int kTextsFill = 1;
    // The enumeration's values give the fill numbers directly: Calendar is 0 and fills at 1,
    // Speech is 8 and fills at 9, and with nine texts this comes to 10. A usage added before
    // UsageCount moves the hint step along by itself.
    constexpr int kHintsFill = kTextsFill + UsageCount;
    const kx::ui::table::Row<P>::Handlers iconOpen = [](P& p, Control& c) {
        as<tlabelIconMember>(c).Open.attach([&p](iconWell& well) { p.tlabelIcon_Open(well); });
    };

    // Each control row gives its design coordinates and the member slot it fills. In the three
    // rows with a box the field is 580 wide and ends at 734, and the mark runs from 746 to 768, so
    // its right edge meets that of the 614-wide fields. The box captions begin with spaces because
    // the row's icon, at 51 to 67, lies over the box, which starts at 30. Where a row has an
    // index, the slot repeats it and the two must agree.
    const pageRows::Rows<P> rows = {
        pageRows::icon({.name = "tlabelIcon", .index = 4, .parent = "general", .left = 52, .top = 55, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 4),
        // U+F8FF stays as it is; the fallback font draws it.
        pageRows::control({.name = "privacyLabel", .index = 0, .parent = "general", .left = 73, .top = 55, .width = 79,
                           .height = 20},
                          &P::mprivacyLabel, 0, "\xEF\xA3\xBF Music"),
        usageDescriptions::usageField(*this,
                                      {.name = kUsages[Music].name, .parent = "general", .left = 154, .top = 55,
                                       .width = 614, .height = 22, .lockRight = true},
                                      &P::musage, Music, kUsages[Music].key, kUsages[Music].hint, kUsages[Music].variant,
                                      kTextsFill + Music),
        pageRows::mark({.name = "reqIcon", .index = 0, .parent = "general", .left = 746, .top = 80, .width = 22,
                        .height = 22, .lockLeft = false, .lockRight = true},
                       &P::mreqIcon, 0),
        usageDescriptions::usageField(*this,
                                      {.name = kUsages[Calendar].name, .parent = "general", .left = 154, .top = 80,
                                       .width = 580, .height = 22, .lockRight = true},
                                      &P::musage, Calendar, kUsages[Calendar].key, kUsages[Calendar].hint, kUsages[Calendar].variant,
                                      kTextsFill + Calendar),
        usageDescriptions::entitlementBox(*this,
                                          {.name = "calendarEntitlement", .parent = "general", .left = 30, .top = 80, .width = 131,
                                           .height = 20},
                                          &P::mcalendarEntitlement, "      Calendar", QStringLiteral("com.apple.security.personal-information.calendars"),
                                          usageDescriptions::Recheck::First, usageDescriptions::KeyTag::Always,
                                          Blank::RemovesWhenPresent),
        pageRows::icon({.name = "tlabelIcon", .index = 0, .parent = "general", .left = 51, .top = 80, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 0),
        usageDescriptions::usageField(*this,
                                      {.name = kUsages[Contacts].name, .parent = "general", .left = 154, .top = 105,
                                       .width = 580, .height = 22, .lockRight = true},
                                      &P::musage, Contacts, kUsages[Contacts].key, kUsages[Contacts].hint, kUsages[Contacts].variant,
                                      kTextsFill + Contacts),
        pageRows::mark({.name = "reqIcon", .index = 1, .parent = "general", .left = 746, .top = 105, .width = 22,
                        .height = 22, .lockLeft = false, .lockRight = true},
                       &P::mreqIcon, 1),
        usageDescriptions::entitlementBox(*this,
                                          {.name = "contactsEntitlement", .parent = "general", .left = 30, .top = 105, .width = 131,
                                           .height = 20},
                                          &P::mcontactsEntitlement, "      Contacts", QStringLiteral("com.apple.security.personal-information.addressbook"),
                                          usageDescriptions::Recheck::First, usageDescriptions::KeyTag::Always,
                                          Blank::RemovesWhenPresent),
        pageRows::icon({.name = "tlabelIcon", .index = 1, .parent = "general", .left = 51, .top = 105, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 1),
        pageRows::icon({.name = "tlabelIcon", .index = 5, .parent = "general", .left = 51, .top = 130, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 5),
        pageRows::control({.name = "privacyLabel", .index = 2, .parent = "general", .left = 73, .top = 130, .width = 80,
                           .height = 20},
                          &P::mprivacyLabel, 2, "Home Kit"),
        usageDescriptions::usageField(*this,
                                      {.name = kUsages[HomeKit].name, .parent = "general", .left = 154, .top = 130,
                                       .width = 614, .height = 22, .lockRight = true},
                                      &P::musage, HomeKit, kUsages[HomeKit].key, kUsages[HomeKit].hint, kUsages[HomeKit].variant,
                                      kTextsFill + HomeKit),
        pageRows::icon({.name = "tlabelIcon", .index = 6, .parent = "general", .left = 51, .top = 155, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 6),
        pageRows::control({.name = "privacyLabel", .index = 3, .parent = "general", .left = 73, .top = 155, .width = 70,
                           .height = 20},
                          &P::mprivacyLabel, 3, "Motion"),
        usageDescriptions::usageField(*this,
                                      {.name = kUsages[Motion].name, .parent = "general", .left = 154, .top = 155,
                                       .width = 614, .height = 22, .lockRight = true},
                                      &P::musage, Motion, kUsages[Motion].key, kUsages[Motion].hint, kUsages[Motion].variant,
                                      kTextsFill + Motion),
        usageDescriptions::entitlementBox(*this,
                                          {.name = "photosEntitlement", .parent = "general", .left = 30, .top = 180, .width = 131,
                                           .height = 20},
                                          &P::mphotosEntitlement, "      Photos", QStringLiteral("com.apple.security.personal-information.photos-library"),
                                          usageDescriptions::Recheck::First, usageDescriptions::KeyTag::Always,
                                          Blank::RemovesWhenPresent),
        usageDescriptions::usageField(*this,
                                      {.name = kUsages[Photos].name, .parent = "general", .left = 154, .top = 180,
                                       .width = 580, .height = 22, .lockRight = true},
                                      &P::musage, Photos, kUsages[Photos].key, kUsages[Photos].hint, kUsages[Photos].variant,
                                      kTextsFill + Photos),
        pageRows::mark({.name = "reqIcon", .index = 2, .parent = "general", .left = 746, .top = 180, .width = 22,
                        .height = 22, .lockLeft = false, .lockRight = true},
                       &P::mreqIcon, 2),
        pageRows::icon({.name = "tlabelIcon", .index = 2, .parent = "general", .left = 51, .top = 180, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 2),
        usageDescriptions::usageField(*this,
                                      {.name = kUsages[Reminders].name, .parent = "general", .left = 154, .top = 205,
                                       .width = 614, .height = 22, .lockRight = true},
                                      &P::musage, Reminders, kUsages[Reminders].key, kUsages[Reminders].hint, kUsages[Reminders].variant,
                                      kTextsFill + Reminders),
        pageRows::icon({.name = "tlabelIcon", .index = 3, .parent = "general", .left = 51, .top = 205, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 3),
        pageRows::control({.name = "privacyLabel", .index = 1, .parent = "general", .left = 73, .top = 205, .width = 70,
                           .height = 20},
                          &P::mprivacyLabel, 1, "Reminders"),
        usageDescriptions::usageField(*this,
                                      {.name = kUsages[Siri].name, .parent = "general", .left = 154, .top = 230,
                                       .width = 614, .height = 22, .lockRight = true},
                                      &P::musage, Siri, kUsages[Siri].key, kUsages[Siri].hint, kUsages[Siri].variant,
                                      kTextsFill + Siri),
        pageRows::icon({.name = "tlabelIcon", .index = 7, .parent = "general", .left = 51, .top = 230, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 7),
        pageRows::control({.name = "privacyLabel", .index = 4, .parent = "general", .left = 73, .top = 231, .width = 70,
                           .height = 20},
                          &P::mprivacyLabel, 4, "Siri"),
        usageDescriptions::usageField(*this,
                                      {.name = kUsages[Speech].name, .parent = "general", .left = 154, .top = 255,
                                       .width = 614, .height = 22, .lockRight = true},
                                      &P::musage, Speech, kUsages[Speech].key, kUsages[Speech].hint, kUsages[Speech].variant,
                                      kTextsFill + Speech),
        pageRows::icon({.name = "tlabelIcon", .index = 8, .parent = "general", .left = 51, .top = 255, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 8),
        pageRows::control({.name = "privacyLabel", .index = 5, .parent = "general", .left = 73, .top = 255, .width = 70,
                           .height = 20},
                          &P::mprivacyLabel, 5, "Speech"),
        // Once taken from the application, a hint stays until the page is
        // made anew: a later fill never puts the layout's text back.
        pageRows::step<P>(
            [this](kestrixDocument& document) {
                // The field list is put together when the step runs. While the table is being
                // written musage still holds null pointers, so capturing the array's contents here
                // instead of the page would hand over nothing but nulls.
                usageDescriptions::showApplicationHints(document, {musage.begin(), musage.end()});
            },
            kHintsFill),
    };
    // Makes the controls and puts them into the members the rows name. Before this call usage()
    // and the mreqIcon slots give null.
    pageRows::build(*this, "cGroupAccessPersonalData", rows);

    // Joins mark, box and field, so that the mark can follow both the tick and the text. This must
    // come after the build, and the mark's index is the same number as the Usage value: 0 for
    // Calendar.
    usageDescriptions::requirePair(*this, mreqIcon[0], mcalendarEntitlement, usage(Calendar));
    usageDescriptions::requirePair(*this, mreqIcon[1], mcontactsEntitlement, usage(Contacts));
    usageDescriptions::requirePair(*this, mreqIcon[2], mphotosEntitlement, usage(Photos));
}

// Asks the frame each time instead of keeping a pointer of its own. The frame is used without a
// null test, which holds because the constructor begins with makeFrame.
TWDisclosureTriangle* cGroupAccessPersonalData::DisclosureTriangle1() const
{
    return madeFrame()->triangle();
}

iconWell* cGroupAccessPersonalData::sectionIcon() const
{
    return madeFrame()->sectionIcon();
}

// Gives the label whose width the constructor fixed at 186.
kx::ui::Label* cGroupAccessPersonalData::sectionTitle() const
{
    return madeFrame()->sectionTitle();
}

// Covers the layout's nine icons, 0 to 8, and gives null for an index outside them, so callers
// have to test the result. The range is checked before the cast, since -1 as std::size_t would
// become a huge number.
cGroupAccessPersonalData::tlabelIconMember* cGroupAccessPersonalData::tlabelIcon(int index) const
{
    return index >= 0 && index < int(mtlabelIcon.size()) ? mtlabelIcon[std::size_t(index)] : nullptr;
}

// Label indexes do not follow those of the icons: Siri is label 4 but icon 7, and Music is label 0
// but icon 4, so one cannot be used to find the other.
cGroupAccessPersonalData::privacyLabelMember* cGroupAccessPersonalData::privacyLabel(int index) const
{
    return index >= 0 && index < int(mprivacyLabel.size()) ? mprivacyLabel[std::size_t(index)] : nullptr;
}

// Mark indexes match the first three Usage values. From 3 on the result is null, as those rows
// have no mark.
cGroupAccessPersonalData::reqIconMember* cGroupAccessPersonalData::reqIcon(int index) const
{
    return index >= 0 && index < int(mreqIcon.size()) ? mreqIcon[std::size_t(index)] : nullptr;
}

// Runs from the Open of each icon well in the table and picks the image by the well's index alone,
// so one method serves all nine.
void cGroupAccessPersonalData::tlabelIcon_Open(iconWell& member)
{
    const int index = member.index();
    // Tested before the table lookup, because slot 6 is null there and must not be read as a
    // bundle identifier.
    if (index == kMotionIcon) {
        member.setNSImage(AppKit::NSImage_withName(QStringLiteral("NSImageNameComputer")));
        return;
    }
    // An index beyond the table, 9 for example, gets no image and raises no error. This matters
    // for wells made at run time, since they share this handler.
    if (index < 0 || index >= int(kRowApplications.size()))
        return;
    // A missing application logs the miss and leaves the well empty.
    member.setNSImage(AppKit::NSImageForBundleIdentifier(QString::fromLatin1(kRowApplications[std::size_t(index)])));
}

// The rows carry their own fill, so nothing is filled by hand here: the method refuses a null
// document and leaves the rest to the base class.
void cGroupAccessPersonalData::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    // Thrown before the base class runs, so a null document does not start a fill.
    if (!document)
        throw kx::NilObjectException(QStringLiteral("cGroupAccessPersonalData.displayData: no document"));
    controlsHolder::Event_displayData(document);
}

void cGroupAccessPersonalData::Event_collapsedChanged(bool collapsed)
{
    // The base class goes first so that visible(true) below has the last word on the body, both
    // when collapsing and when opening.
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    mgeneral->visible(true);
}
