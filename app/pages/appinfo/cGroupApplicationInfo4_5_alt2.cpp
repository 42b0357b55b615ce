#include "app/pages/appinfo/cGroupApplicationInfo4_5_alt2.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/dynamicTextTooltip.h"
#include "app/pages/base/pageRows.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/darkSegmentedControl.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/controls/wrappers/TWSegmentedControl.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/icons.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/Log.h"
#include "shared/kit/NSDictionary.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/NativeApplication.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/appkit/NSAttributedString.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/windows/Window.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

using pageBinding::Rule;
using pageBinding::Target;

namespace {

constexpr int kInfoCollapsedHeight = 44;
// NSFocusRingTypeExterior.
constexpr int kInfoFocusRing = 2;
// NSSegmentStyleSeparated.
constexpr int kSeparatedSegments = 8;

const QString kCategoryKey = QStringLiteral("LSApplicationCategoryType");
const QString kCopyrightKey = QStringLiteral("NSHumanReadableCopyright");
const QString kShortVersionKey = QStringLiteral("CFBundleShortVersionString");
const QString kVersionKey = QStringLiteral("CFBundleVersion");
const QString kKeywordsKey = QStringLiteral("MDItemKeywords");
const QString kVersionHelpPage = QStringLiteral("interface/versionNumbers.html");

// The notifications Event_pageOpen subscribes to and notificationReceived tells apart by name. A
// new one has to be added in both places, or it is either never delivered or silently ignored.
const QString kChannelChanged = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged");
const QString kDictionarySaved = QStringLiteral("NSDictionaryEditor.dictionary.saved");
const QString kSourceFileSet = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet");

// The stored format of each segment: "Auto Trim", "Apple Format", "Custom".
constexpr std::array<qint64, 3> kFormatOfSegment{0, 2, 3};
constexpr quint64 kAppStoreChannel = 2;

// Format 1 counts as having a segment although kFormatOfSegment does not list it, because
// infoVersionFormat reads it as 3. So 0, 1, 2 and 3 pass, while -1 or 4 makes the fill clear the
// selection.
bool infoFormatHasSegment(qint64 format)
{
    return format >= 0 && format <= 3;
}

// The version-number format, a plain field of the document: a stored 1
// reads as 3 ("Custom"); a format outside 0 to 3 reads as itself, which no
// segment stands for. "Auto Trim" writes nothing, which stores 0.
pageBinding::Target infoVersionFormat()
{
    return pageBinding::Target::accessor(
        DocumentSettingsKeys::kVersionNumberFormat,
        [](kestrixDocument& document) {
            // Reading only translates: a stored 1 is shown as 3 but stays 1 in the document until
            // the user picks a segment.
            const qint64 format = document.versionNumberFormat;
            return kx::Variant(format == 1 ? qint64(3) : format);
        },
        [](kestrixDocument& document, const kx::Variant& value) {
            document.versionNumberFormat = value.isNil() ? 0 : value.toInt64();
        });
}

// Whether the Apple format keeps the stage word, a plain field of the
// document; cleared writes nothing, which stores NO.
pageBinding::Target infoIncludeStage()
{
    return pageBinding::Target::accessor(
        DocumentSettingsKeys::kVersionNumberIncludeStage,
        [](kestrixDocument& document) { return kx::Variant(document.versionNumberIncludeStage); },
        [](kestrixDocument& document, const kx::Variant& value) {
            // Nil is tested first, so a cleared box ends as false without the nil value being
            // converted.
            document.versionNumberIncludeStage = !value.isNil() && value.toBool();
        });
}

// A text an Info.plist override shows as: texts as they are, numbers as
// their decimal text, an array as its texts joined by ", " (the next edit
// stores one text); anything else shows nothing. Nothing is rewritten.
QString plistText(kestrixDocument& document, const QString& key)
{
    // Without an Info.plist dictionary the result is the same empty text as for an absent key, so
    // callers cannot tell the two apart and need not check.
    const std::shared_ptr<DocumentDictionary> info = document.infoPlist();
    if (!info)
        return QString();
    // An absent key needs no test of its own: a dynamic_cast of a null pointer gives null, so
    // every branch is passed over and the empty text at the end is returned.
    kx::ns::Object* object = info->objectForKey(key);
    if (auto* text = dynamic_cast<kx::ns::String*>(object))
        return text->value();
    if (auto* number = dynamic_cast<kx::ns::Number*>(object))
        return number->stringValue();
    if (auto* array = dynamic_cast<kx::ns::Array*>(object)) {
        QStringList texts;
        // Elements that are not texts are left out without a gap: an array of "notes", the number
        // 7 and "tasks" shows as "notes, tasks".
        for (std::uint64_t index = 0; index < array->count(); ++index)
            if (auto* element = dynamic_cast<kx::ns::String*>(array->objectAtIndex(index).get()))
                texts << element->value();
        return texts.join(QStringLiteral(", "));
    }
    return QString();
}

void showHelpPage(const QString& page)
{
    WindowRegistry::showHelpPage(QStringLiteral("cGroupApplicationInfo4_5_alt2"), page);
}

} // namespace

// The table behind the category menu, where a row's position is also its index in the popup. A
// null value means a row without a category: the prompt at 0, the dividers at 1 and 22, and the
// "GAMES" heading at 23. Since the value is what is stored under the category key, captions may
// change freely, but a changed value would no longer match what documents already hold. The array
// size is part of the type, so adding a row means changing the 44 here and in the declaration.
const std::array<cGroupApplicationInfo4_5_alt2::CategoryRow, 44>& cGroupApplicationInfo4_5_alt2::categoryRows()
{
    // Captions byte for byte: some emoji carry the variation selector, the
    // role-playing one is a joined sequence.
    static const std::array<CategoryRow, 44> rows{{
        {u"Select a category", nullptr},
        {u"-", nullptr},
        {u"\U0001F4BC Business", u"public.app-category.business"},
        {u"\U0001F528 Developer Tools", u"public.app-category.developer-tools"},
        {u"\U0001F30F Education", u"public.app-category.education"},
        {u"\U0001F37F Entertainment", u"public.app-category.entertainment"},
        {u"\U0001F4B5 Finance", u"public.app-category.finance"},
        {u"\U0001F305 Graphics && Design", u"public.app-category.graphics-design"},
        {u"\U0001F6B2 Healthcare && Fitness", u"public.app-category.healthcare-fitness"},
        {u"\U0001F6C0 Lifestyle", u"public.app-category.lifestyle"},
        {u"\U0001FA7A Medical", u"public.app-category.medical"},
        {u"\U0001F3B5 Music", u"public.app-category.music"},
        {u"\U0001F4E1 News", u"public.app-category.news"},
        {u"\U0001F4F7 Photography", u"public.app-category.photography"},
        {u"\u2702\uFE0F Productivity", u"public.app-category.productivity"},
        {u"\U0001F50D Reference", u"public.app-category.reference"},
        {u"\U0001F5E3 Social Networking", u"public.app-category.social-networking"},
        {u"\u26BD\uFE0F Sports", u"public.app-category.sports"},
        {u"\U0001F3DD Travel", u"public.app-category.travel"},
        {u"\U0001F9F0 Utilities", u"public.app-category.utilities"},
        {u"\U0001F4F9 Video", u"public.app-category.video"},
        {u"\U0001F326 Weather", u"public.app-category.weather"},
        {u"-", nullptr},
        {u"GAMES", nullptr},
        {u"\U0001F579 Action Games", u"public.app-category.action-games"},
        {u"\U0001F9ED Adventure Games", u"public.app-category.adventure-games"},
        {u"\U0001F47E Arcade Games", u"public.app-category.arcade-games"},
        {u"\U0001F004\uFE0F Board Games", u"public.app-category.board-games"},
        {u"\U0001F0CF Card Games", u"public.app-category.card-games"},
        {u"\U0001F3B0 Casino Games", u"public.app-category.casino-games"},
        {u"\U0001F3B2 Dice Games", u"public.app-category.dice-games"},
        {u"\U0001F4DA Educational Games", u"public.app-category.educational-games"},
        {u"\U0001F3AF Family Games", u"public.app-category.family-games"},
        {u"\U0001F388 Kids Games", u"public.app-category.kids-games"},
        {u"\U0001F3B6 Music Games", u"public.app-category.music-games"},
        {u"\U0001F9E9 Puzzle Games", u"public.app-category.puzzle-games"},
        {u"\U0001F3CE Racing Games", u"public.app-category.racing-games"},
        {u"\U0001F9DB\u200D\u2642\uFE0F Role Playing Games", u"public.app-category.role-playing-games"},
        {u"\u2708\uFE0F Simulation Games", u"public.app-category.simulation-games"},
        {u"\U0001F3B3 Sports Games", u"public.app-category.sports-games"},
        {u"\U0001F914 Strategy Games", u"public.app-category.strategy-games"},
        {u"\U0001F9E0 Trivia Games", u"public.app-category.trivia-games"},
        {u"\u2712\uFE0F Word Games", u"public.app-category.word-games"},
        {u"\U0001F680 Other Games", u"public.app-category.games"},
    }};
    return rows;
}

// The order is fixed: requireMarks copies the pointers of the marks and fields into its records,
// and these are set only while layOut builds the controls.
cGroupApplicationInfo4_5_alt2::cGroupApplicationInfo4_5_alt2()
{
    layOut();
    requireMarks();
}

// Makes the frame first and then builds the rows into it. The handlers given to the rows run as
// their control is made and store it in its member; the steps run later, at each fill, with the
// document to show. Because of that, a step may use a control whose row stands further down, as
// the step for the templates does.
void cGroupApplicationInfo4_5_alt2::layOut()
{
    // The icon comes from the well's own Open handler.
    pageFrame::Design design = generalFrames::design(QStringLiteral("cGroupApplicationInfo4_5_alt2"));
    design.icon = {};
    pageFrame& made = makeFrame(design);
    mDisclosureTriangle1 = made.triangle();
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    msectionIcon->Open.attach([this](iconWell&) { sectionIcon_Open(); });
    mgeneral = made.body();
    // The rows below name this box as their parent by this text, so the two must be changed
    // together.
    mgeneral->setName(QStringLiteral("general"));

    using P = cGroupApplicationInfo4_5_alt2;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // The template fields of the custom format are hidden until that format
    // is chosen, with the preview labels standing in their places.
    // The rows' fill steps are at their places in the fill, which runs in
    // the order of the table: the copyright, the category, the version
    // format, the templates' overrides, the stage box, the keywords, the
    // template pair and the preview.
    pageRows::Rows<P> rows = {
        // The format warning on the heading row: built, never shown.
        {.control = {.name = "vnFormatWarning", .left = 330, .top = 12, .width = 222, .height = 32, .lockLeft = false,
                     .lockRight = true, .visible = false,
                     .make = make<kx::ui::Canvas>(),
                     .handlers = [](P& p, Control& c) { p.mvnFormatWarning = &as<kx::ui::Canvas>(c); }}},
        {.control = {.name = "vnFormatIcon", .parent = "vnFormatWarning", .left = 330, .top = 20, .width = 16, .height = 16,
                     .make = make<iconWell>(),
                     .handlers = [](P& p, Control& c) {
                         p.mvnFormatIcon = &as<iconWell>(c);
                         p.mvnFormatIcon->Open.attach([&p](iconWell&) { p.vnFormatIcon_Open(); });
                     }}},
        {.control = {.name = "vnFormatLabel", .parent = "vnFormatWarning", .left = 350, .top = 12, .width = 202,
                     .height = 32,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mvnFormatLabel = &as<kx::ui::Label>(c);
                         p.mvnFormatLabel->setFontName(QStringLiteral("SmallSystem"));
                         p.mvnFormatLabel->setUnderline(true);
                         p.mvnFormatLabel->setMultiline(true);
                         p.mvnFormatLabel->MouseDown.attach(
                             [&p](Control&, int x, int y) { return p.vnFormatLabel_MouseDown(x, y); });
                     }},
         .label = "May require code changes to display correctly"},

        // Rows, in the page's coordinates inside the box.
        pageRows::caption({.name = "tLabel", .index = 0, .parent = "general", .left = 24, .top = 62, .width = 115,
                           .height = 20},
                          "Category", &P::mtLabel, 0),
        // The copyright, read as text; its handler runs with the page
        // updating and only rebuilds the tooltip (also when the text is the
        // same).
        {.step = [this](kestrixDocument& document) {
             mcopyrightField->setText(plistText(document, kCopyrightKey));
             copyrightField_TextChange();
         }},
        // The category by row tag; an absent key is row 0, which has no tag.
        pageRows::popup({.name = "categoryMenu", .parent = "general", .left = 145, .top = 60, .width = 283, .height = 24,
                         .lockRight = true, .handlers = [](P& p, Control&) { p.categoryMenu_Open(); }},
                        &P::mcategoryMenu)
            .bound({.target = Target::infoPlist(kCategoryKey), .rule = Rule::rowTags(),
                    .handler = QStringLiteral("categoryMenu_Change"), .afterWrite = [this] { updateRequiredFields(true); }}),
        {.step = [this](kestrixDocument& document) {
             // Only a dictionary that exists and lacks the key leads to the nil tag here. With a
             // stored category, the selection made by the bound row stays.
             const std::shared_ptr<DocumentDictionary> info = document.infoPlist();
             if (info && !info->objectForKey(kCategoryKey))
                 Tarnkit::selectViaTag(*mcategoryMenu, kx::Variant());
         }},
        pageRows::mark({.name = "reqIcon", .index = 0, .parent = "general", .left = 408, .top = 62, .width = 20,
                        .height = 20, .lockLeft = false, .lockRight = true},
                       &P::mreqIcon, 0, "A category must be selected for the Mac App Store"),

        pageRows::caption({.name = "tLabel", .index = 4, .parent = "general", .left = 24, .top = 92, .width = 115,
                           .height = 20},
                          "Copyright", &P::mtLabel, 4),
        {.control = {.name = "copyrightField", .parent = "general", .left = 145, .top = 92, .width = 283, .height = 39,
                     .lockRight = true,
                     .make = make<kx::ui::TextArea>(),
                     .handlers = [](P& p, Control& c) {
                         p.mcopyrightField = &as<kx::ui::TextArea>(c);
                         p.mcopyrightField->setScrollbarVertical(true);
                         p.mcopyrightField->setHasBorder(true);
                         p.mcopyrightField->setAllowSpellChecking(true);
                         p.mcopyrightField->setStyled(true);
                         p.mcopyrightField->Open.attach([&p](Control&) { p.copyrightField_Open(); });
                         p.mcopyrightField->TextChange.attach([&p](Control&) { p.copyrightField_TextChange(); });
                     }}},
        pageRows::mark({.name = "reqIcon", .index = 1, .parent = "general", .left = 408, .top = 101, .width = 20,
                        .height = 20, .lockLeft = false, .lockRight = true},
                       &P::mreqIcon, 1, "The copyright cannot be blank for the Mac App Store"),

        pageRows::caption({.name = "tLabel", .index = 5, .parent = "general", .left = 24, .top = 144, .width = 115,
                           .height = 20},
                          "Version Format", &P::mtLabel, 5),
        // A format outside 0 to 3 shows no segment; the row leaves the
        // segmented control as it is for a value no segment has.
        {.step = [this](kestrixDocument& document) {
             // Index -1 clears the selection, so an unknown format is not shown as if it were one
             // of the three.
             if (!infoFormatHasSegment(document.versionNumberFormat))
                 mnumberFormat->setSelectedSegmentIndex(-1);
         }},
        // The format's segment; a stored 1 shows "Custom". Each choice
        // writes the format and marks the document, then the preview
        // follows.
        pageRows::control({.name = "numberFormat", .parent = "general", .left = 145, .top = 142, .width = 276, .height = 24,
                     .handlers = [](P& p, Control&) {
                         // The captions must stand in the order of kFormatOfSegment, because the
                         // binding below pairs them by position: "Auto Trim" with 0, "Apple
                         // Format" with 2 and "Custom" with 3. The equal widths of 92 add up to
                         // the control's 276 and are replaced in numberFormat_Open.
                         for (const char* caption : {"Auto Trim", "Apple Format", "Custom"})
                             p.mnumberFormat->AddSegment(QString::fromLatin1(caption), 92);
                         p.mnumberFormat->setSelectionStyle(kx::ui::SegmentedControl::Single);
                         p.mnumberFormat->setSelectedSegmentIndex(0);
                         p.mnumberFormat->Open.attach([&p](darkSegmentedControl&) { p.numberFormat_Open(); });
                     }}, &P::mnumberFormat)
            .bound({.target = infoVersionFormat(),
                    .rule = Rule::rowValues({kx::Variant(kFormatOfSegment[0]), kx::Variant(kFormatOfSegment[1]),
                                             kx::Variant(kFormatOfSegment[2])}),
                    .handler = QStringLiteral("numberFormat_Action"), .afterWrite = [this] { updateVersionNumberPreview(); }}),
        // The template fields show their keys' overrides (replaced by the
        // template pair further on).
        {.step = [this](kestrixDocument& document) {
             // The tags hold the keys to read. They are set by the field handlers in versionRows,
             // which run at the build and so before any fill.
             mversionNumber->setText(plistText(document, mversionNumber->tag));
             mversionString->setText(plistText(document, mversionString->tag));
         }},
        // The stage box is open off the App Store channel; each click writes
        // it and marks the document, then the preview follows.
        {.step = [this](kestrixDocument& document) {
             mincludeStage->setEnabled(document.channel() != kAppStoreChannel);
         }},
        pageRows::checkBox({.name = "includeStage", .parent = "general", .left = 440, .top = 144, .width = 96,
                            .height = 20, .lockLeft = false, .lockRight = true, .visible = false},
                           &P::mincludeStage, "Inc. Stage")
            .bound({.target = infoIncludeStage(), .rule = Rule::entitlement(), .handler = QStringLiteral("includeStage_Action"),
                    .afterWrite = [this] { updateVersionNumberPreview(); }}),

        {.control = {.name = "PushButton1", .parent = "general", .left = 498, .top = 164, .width = 30, .height = 30,
                     .lockLeft = false, .lockRight = true,
                     .make = make<kx::ui::PushButton>(),
                     .handlers = [](P& p, Control& c) {
                         p.mPushButton1 = &as<kx::ui::PushButton>(c);
                         p.mPushButton1->setButtonStyle(kx::ui::PushButton::Style::Help);
                         p.mPushButton1->Action.attach([&p](Control&) { p.PushButton1_Action(); });
                     }}},
    };
    // The version rows go to the end because their last steps have to run last: the template pair
    // replaces the overrides shown above, and the preview then reads a fully filled page. The rows
    // are moved, since the table made there is not needed again.
    pageRows::Rows<P> versions = versionRows();
    rows.insert(rows.end(), std::make_move_iterator(versions.begin()), std::make_move_iterator(versions.end()));
    pageRows::build(*this, "cGroupApplicationInfo4_5_alt2", rows);
}

// The version templates and their previews, the credits and the keywords,
// then the template pair and the preview in the fill.
pageRows::Rows<cGroupApplicationInfo4_5_alt2> cGroupApplicationInfo4_5_alt2::versionRows()
{
    using P = cGroupApplicationInfo4_5_alt2;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Each template field shares its place with a preview label. The fields start hidden, and
    // updateVersionNumberPreview decides which of them is seen. The rows from the credits down are
    // locked to the bottom instead of the top, so they follow the lower edge when the box changes
    // its height.
    return {
        pageRows::caption({.name = "Label1", .parent = "general", .left = 40, .top = 176, .width = 99,
                           .height = 20},
                          "String", &P::mLabel1),
        pageRows::field({.name = "versionString", .parent = "general", .left = 145, .top = 174, .width = 135, .height = 22,
                         .visible = false,
                         .handlers = [](P& p, Control&) {
                             // The tag serves the fill as the key of the override. Typing in this
                             // field does not write to that key; it goes through templateEdited
                             // into the document's format pair.
                             p.mversionString->tag = kShortVersionKey;
                             p.mversionString->TextChange.attach([&p](Control&) { p.versionString_TextChange(); });
                         }},
                        &P::mversionString, "i.e. 1.0.2 Beta 5"),
        pageRows::control({.name = "versionPreviewShortString", .parent = "general", .left = 145, .top = 176, .width = 130,
                           .height = 20},
                          &P::mversionPreviewShortString, "Untitled"),
        pageRows::caption({.name = "Label2", .parent = "general", .left = 40, .top = 204, .width = 99,
                           .height = 20},
                          "Number", &P::mLabel2),
        pageRows::field({.name = "versionNumber", .parent = "general", .left = 145, .top = 202, .width = 135, .height = 22,
                         .visible = false,
                         .handlers = [](P& p, Control&) {
                             p.mversionNumber->tag = kVersionKey;
                             p.mversionNumber->TextChange.attach([&p](Control&) { p.versionNumber_TextChange(); });
                         }},
                        &P::mversionNumber, "Build, i.e. 500"),
        pageRows::control({.name = "versionPreviewNumber", .parent = "general", .left = 145, .top = 204, .width = 130,
                           .height = 20},
                          &P::mversionPreviewNumber, "Untitled"),

        pageRows::caption({.name = "tLabel", .index = 6, .parent = "general", .left = 24, .top = 234, .width = 115,
                           .height = 20, .lockTop = false, .lockBottom = true},
                          "Credits", &P::mtLabel, 6),
        {.control = {.name = "creditsControl", .parent = "general", .left = 145, .top = 232, .width = 150, .height = 24,
                     .lockTop = false, .lockBottom = true,
                     .make = make<TWSegmentedControl>(),
                     .handlers = [](P& p, Control& c) {
                         p.mcreditsControl = &as<TWSegmentedControl>(c);
                         p.mcreditsControl->AddSegment(QStringLiteral("Edit..."), 75);
                         p.mcreditsControl->AddSegment(QStringLiteral("Preview"), 75);
                         // With selection style None the segments act as two buttons: no segment
                         // stays selected, and the Action handler gets the index of the one
                         // clicked. The two widths of 75 make up the control's 150.
                         p.mcreditsControl->setSelectionStyle(kx::ui::SegmentedControl::None);
                         p.mcreditsControl->SizeToFit();
                         p.mcreditsControl->Open.attach([&p](TWSegmentedControl&) { p.creditsControl_Open(); });
                         p.mcreditsControl->Action.attach([&p](Control&, int segment) { p.creditsControl_Action(segment); });
                     }}},
        pageRows::caption({.name = "tLabel", .index = 7, .parent = "general", .left = 24, .top = 262, .width = 115,
                           .height = 20, .lockTop = false, .lockBottom = true},
                          "Search keywords", &P::mtLabel, 7),
        {.control = {.name = "searchKeywords", .parent = "general", .left = 145, .top = 260, .width = 283, .height = 22,
                     .lockTop = false, .lockBottom = true,
                     .make = make<textFieldWithTag>(),
                     .handlers = [](P& p, Control& c) {
                         p.msearchKeywords = &as<textFieldWithTag>(c);
                         // Here the tag is used both ways: the fill reads this key, and
                         // searchKeywords_TextChange writes to it.
                         p.msearchKeywords->tag = kKeywordsKey;
                         p.msearchKeywords->setHint(QStringLiteral("To help your customers find your Mac apps on their system"));
                         p.msearchKeywords->TextChange.attach([&p](Control&) { p.searchKeywords_TextChange(); });
                     }},
         .step = [this](kestrixDocument& document) {
             msearchKeywords->setText(plistText(document, msearchKeywords->tag));
         }},
        // The template pair (a document always holds one), then the preview.
        {.step = [this](kestrixDocument& document) {
             // The first half of the pair is the version string and the second the build number,
             // the same order templateEdited uses when it stores them.
             mversionString->setText(document.versionNumberCustomFormat.first);
             mversionNumber->setText(document.versionNumberCustomFormat.second);
         }},
        {.step = [this](kestrixDocument&) { updateVersionNumberPreview(); }},
    };
}

// A mark depends on what the document stores, not on the text in the control. That is why the
// handlers write first and call updateRequiredFields afterwards; the other way round, a mark would
// lag one edit behind.
void cGroupApplicationInfo4_5_alt2::requireMarks()
{
    // The App Store asks for a category and a copyright.
    const auto appStoreMisses = [this](const QString& key) {
        // The document is looked up at each test instead of being captured, so the records made at
        // construction also work for a document that arrives later. Without a document nothing
        // counts as missing.
        const std::shared_ptr<kestrixDocument> document = windowDocument();
        return document && Tarnkit::hasBitSet(document->channel(), kAppStoreChannel) && !document->hasInfoPlistValue(key);
    };
    requireMark({.mark = mreqIcon[1], .field = mcopyrightField,
                 .missing = [appStoreMisses] { return appStoreMisses(kCopyrightKey); }, .tooltip = {},
                 .fit = Fit::FieldWidth});
    requireMark({.mark = mreqIcon[0], .field = mcategoryMenu,
                 .missing = [appStoreMisses] { return appStoreMisses(kCategoryKey); }, .tooltip = {},
                 .fit = Fit::FieldWidth});
}

// The sign is checked before the cast: a negative index turned into std::size_t would become a
// huge one. Out of range gives null, so callers must check.
kx::ui::Label* cGroupApplicationInfo4_5_alt2::tLabel(int index) const
{
    return index >= 0 && index < int(mtLabel.size()) ? mtLabel[std::size_t(index)] : nullptr;
}

requiredIcon* cGroupApplicationInfo4_5_alt2::reqIcon(int index) const
{
    return index >= 0 && index < int(mreqIcon.size()) ? mreqIcon[std::size_t(index)] : nullptr;
}

// The way the handlers here get their document. It is null when the page has no script editor, so
// each use needs a check. The returned shared pointer also keeps the document alive until the
// handler is done with it.
std::shared_ptr<kestrixDocument> cGroupApplicationInfo4_5_alt2::windowDocument() const
{
    return scriptEditor() ? document() : nullptr;
}

// ---- opening ----

void cGroupApplicationInfo4_5_alt2::Event_pageOpen()
{
    // Listening starts when the page opens, not at construction, so none of these messages reaches
    // the page earlier through this call.
    twNotificationCenter::listen(this, {kChannelChanged, kDictionarySaved, kSourceFileSet});
    identifier = QStringLiteral("fullSizeApplicationInformation");
    // Lays each preview label over its template field so that switching formats does not make the
    // text jump. The string preview goes from top 176 and width 130 to the field's 174 and 135,
    // while its own height of 20 is kept.
    mversionPreviewShortString->setFrame(mversionString->left(), mversionString->top(), mversionString->width(),
                                         mversionPreviewShortString->height());
    mversionPreviewNumber->setFrame(mversionNumber->left(), mversionNumber->top(), mversionNumber->width(),
                                    mversionPreviewNumber->height());
}

void cGroupApplicationInfo4_5_alt2::sectionIcon_Open()
{
    msectionIcon->setNSImage(AppKit::NSImage_withName(QStringLiteral("NSImageNameInfo")));
}

// Fills the popup in table order, which the row indexes elsewhere rely on. Rows with a category
// carry it as their tag, the value the binding reads and writes; the others get no tag.
void cGroupApplicationInfo4_5_alt2::categoryMenu_Open()
{
    const auto& rows = categoryRows();
    for (int index = 0; index < int(rows.size()); ++index) {
        const CategoryRow& row = rows[std::size_t(index)];
        const QString caption = QString::fromUtf16(row.caption);
        if (row.value)
            mcategoryMenu->AddRow(caption, kx::Variant(QString::fromUtf16(row.value)));
        else
            mcategoryMenu->AddRow(caption);
        // Disables the rows without a category at 1, 22 and 23, so dividers and the heading cannot
        // be chosen. Row 0 has no value either, but it stays enabled as the entry for no category.
        if (!row.value && index >= 1)
            Tarnkit::rowEnabled(*mcategoryMenu, index, false);
    }
    mcategoryMenu->setSelectedRowIndex(0);
}

void cGroupApplicationInfo4_5_alt2::copyrightField_Open()
{
    kx::ns::sendMessage(mcopyrightField->handle(), "setFocusRingType:", {kInfoFocusRing});
}

void cGroupApplicationInfo4_5_alt2::numberFormat_Open()
{
    // The middle caption is the longest, so it gains 20 points and its neighbours give up 11 each.
    // The sum is 274, which still fits the control's width of 276.
    mnumberFormat->setSegmentWidth(0, 81);
    mnumberFormat->setSegmentWidth(1, 112);
    mnumberFormat->setSegmentWidth(2, 81);
    mnumberFormat->helpTag(0, QStringLiteral("Trims the version number to 3 places on the Mac App Store only (as required "
                                             "by Apple). Product stage (Development, Alpha, Beta) is auto removed for "
                                             "the Mac App Store."));
    mnumberFormat->helpTag(1, QStringLiteral("Remaps the version number to the Apple Recommended format for both Website "
                                             "Deployment and Mac App Store Distribution."));
}

void cGroupApplicationInfo4_5_alt2::creditsControl_Open()
{
    // The style is sent to the native control as a message, so the segments are drawn apart from
    // each other, in keeping with their use as separate buttons.
    kx::ns::sendMessage(mcreditsControl->handle(), "setSegmentStyle:", {kSeparatedSegments});
}

// Sets up the warning's icon and also the link colour of the label beside it, which has no Open
// handler of its own here.
void cGroupApplicationInfo4_5_alt2::vnFormatIcon_Open()
{
    mvnFormatIcon->setNSImage(icons::caution());
    // The theme colours are brought up to date first; otherwise the link colour read below could
    // still be that of the former appearance.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    // The label may have no widget, in which case it keeps its colour. The palette is copied,
    // changed in one role and set back, so the other colours of the label survive.
    if (QWidget* widget = mvnFormatLabel->widget()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, kx::ui::toQColor(macOSThemeColors::linkColor));
        widget->setPalette(palette);
    }
}

bool cGroupApplicationInfo4_5_alt2::vnFormatLabel_MouseDown(int, int)
{
    // Opens the page; the click goes no further.
    showHelpPage(kVersionHelpPage);
    return false;
}

// ---- copyright ----

void cGroupApplicationInfo4_5_alt2::copyrightField_TextChange()
{
    // The tooltip is rebuilt whenever there is a document, before the test for updating, because
    // the fill needs it too. After that only a user's edit goes on to the write.
    const std::shared_ptr<kestrixDocument> owner = windowDocument();
    if (owner)
        mcopyrightField->setHelpTag(dynamicTextTooltip::forText(mcopyrightField->text(), *owner));
    if (updating || !owner) {
        updateRequiredFields(true);
        return;
    }
    const QString text = mcopyrightField->text();
    Target::infoPlist(kCopyrightKey).write(*owner, text.trimmed().isEmpty() ? kx::Variant() : kx::Variant(text));
    updateRequiredFields(true);
}

// ---- versions ----

void cGroupApplicationInfo4_5_alt2::versionString_TextChange()
{
    // True stands for the first half of the pair, the short version string; the number field
    // passes false for the second.
    templateEdited(true);
}

void cGroupApplicationInfo4_5_alt2::versionNumber_TextChange()
{
    templateEdited(false);
}

// The common end of both template fields: it stores one half of the pair, marks the document and
// renews the preview.
void cGroupApplicationInfo4_5_alt2::templateEdited(bool shortString)
{
    const std::shared_ptr<kestrixDocument> owner = windowDocument();
    // During a fill the fields first show Info.plist overrides and only then the template pair.
    // Without this test the passing override text would be stored as the document's template and
    // mark it as changed.
    if (updating || !owner) {
        updateVersionNumberPreview();
        return;
    }
    // Texts as typed; the other side keeps the document's.
    std::pair<QString, QString>& pair = owner->versionNumberCustomFormat;
    // Takes only the edited field's text. With a stored pair of "1.0" and "500", typing "1.1" into
    // the string field gives "1.1" and "500", whatever the number field shows at that moment.
    if (shortString)
        pair = {mversionString->text(), pair.second};
    else
        pair = {pair.first, mversionNumber->text()};
    // The pair is stored before the preview runs, because the preview asks the document's replacer
    // for its strings and does not look at the fields.
    owner->markAsDirty(0);
    updateVersionNumberPreview();
}

// Brings all that depends on the version format into line: texts, tooltips, visibility and places.
// It writes nothing to the document and computes every value afresh, so it may be called at any
// time and any number of times.
void cGroupApplicationInfo4_5_alt2::updateVersionNumberPreview()
{
    const std::shared_ptr<kestrixDocument> owner = windowDocument();
    // Without a document or its replacer everything stays as it was, including which of the fields
    // are visible.
    if (!owner || !owner->textReplacer)
        return;
    const auto [shortVersion, version] = owner->textReplacer->versionStrings();
    mversionPreviewShortString->setText(shortVersion);
    mversionPreviewNumber->setText(version);
    // The tooltips show the finished value under its key, for example CFBundleShortVersionString:
    // "1.0.2", so a template can be checked against its result while the field has the pointer
    // over it.
    mversionString->setHelpTag(kShortVersionKey + QStringLiteral(": \"") + shortVersion + QLatin1Char('"'));
    mversionNumber->setHelpTag(kVersionKey + QStringLiteral(": \"") + version + QLatin1Char('"'));

    const bool custom = owner->versionNumberFormat == 3;
    mversionString->setVisible(custom);
    mversionNumber->setVisible(custom);
    // The place is reckoned from the field and not from the label's present position, so repeated
    // calls do not push the label along. With the field at 145 and 135 wide, the custom format
    // puts the previews at 145 + 135 + 12 = 292; the other formats put them at 145, in the hidden
    // fields' places.
    const int left = mversionString->left() + (custom ? mversionString->width() + 12 : 0);
    mversionPreviewShortString->setLeft(left);
    mversionPreviewNumber->setLeft(left);

    // This reads the segmented control, not the document, so the control has to show the new
    // format already. In a fill that holds because the preview is the last step. Segment 1 is
    // "Apple Format", the format the stage word belongs to.
    mincludeStage->setVisible(mnumberFormat->selected(1));
}

// ---- keywords ----

void cGroupApplicationInfo4_5_alt2::searchKeywords_TextChange()
{
    // The fill sets this field too, and its text may be an array joined for display. Returning
    // here keeps that array in the document until the user really types.
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> owner = windowDocument();
    if (!owner)
        return;
    // One text, never split into an array.
    const QString text = msearchKeywords->text();
    Target::infoPlist(msearchKeywords->tag).write(*owner, text.trimmed().isEmpty() ? kx::Variant() : kx::Variant(text));
}

// ---- credits ----

void cGroupApplicationInfo4_5_alt2::creditsControl_Action(int segmentIndex)
{
    // The document is held here for the whole action, since both methods below take it by
    // reference. Any index other than 0 and 1 does nothing.
    const std::shared_ptr<kestrixDocument> owner = windowDocument();
    if (!owner)
        return;
    if (segmentIndex == 0)
        openCreditsEditor(*owner);
    else if (segmentIndex == 1)
        showAboutPanel(*owner);
}

// Finds the credits file, then a window for it: one already open is brought up, otherwise the
// registered maker creates one. Every way this can fail ends quietly for the user, with a log line
// where the cause is known.
void cGroupApplicationInfo4_5_alt2::openCreditsEditor(kestrixDocument& document)
{
    kx::FileItem credits;
    try {
        credits = document.fileCredits();
    } catch (const kx::NilObjectException&) {
        // A document never saved has no package to hold the file.
        Tarnkit::log(QStringLiteral("cGroupApplicationInfo4_5_alt2.creditsControl_Action: the document has no package "
                                    "for its credits yet"));
        return;
    }
    // Looking for an open window first keeps a second click from opening another editor on the
    // same file, where two sets of edits could overwrite each other.
    if (kx::ui::Window* open = Tarnkit::findWindowForFile(credits)) {
        open->Show();
        return;
    }
    // The maker is a registered function and may be unset, so it is tested before the call.
    const auto& make = WindowRegistry::instance().creditsEditor.open;
    if (!make) {
        Tarnkit::log(QStringLiteral("cGroupApplicationInfo4_5_alt2.creditsControl_Action: no credits editor for ") +
                     credits.nativePath());
        return;
    }
    // The maker may also return null, and then nothing is shown.
    if (kx::ui::Window* editor = make(credits))
        Tarnkit::showWhenReady(*editor);
}

// Gathers the values for the standard About panel from the document instead of the running
// program. An entry that is left out is not neutral: the panel then falls back on the running
// program's own data, so it matters which keys are inserted and which are missing.
QVariantMap cGroupApplicationInfo4_5_alt2::aboutPanelOptions(kestrixDocument& document)
{
    QVariantMap options;
    // The override only: the application's own copyright is not shown.
    QString copyright = plistText(document, kCopyrightKey);
    if (document.textReplacer)
        copyright = document.textReplacer->replace(copyright, QString());
    options.insert(QStringLiteral("Copyright"), copyright);

    // The source application's name comes first, then the display name of the document's file.
    // With neither, an empty name is still inserted.
    QString name;
    if (document.sourceApp)
        name = document.sourceApp->name();
    else if (!document.file().isNull())
        name = document.file().displayName();
    options.insert(QStringLiteral("ApplicationName"), name);

    // Both versions come from the same call as the preview labels, so the panel and the page
    // agree. Without a replacer neither key is set.
    if (document.textReplacer) {
        const auto [shortVersion, version] = document.textReplacer->versionStrings();
        options.insert(QStringLiteral("ApplicationVersion"), shortVersion);
        options.insert(QStringLiteral("Version"), version);
    }

    // A source whose Info.plist cannot be read has no icon to offer: the
    // panel then shows the generic one.
    kx::FileItem iconFile;
    // An unreadable source must not stop the preview: the file item stays null, the icon is
    // skipped and the rest of the panel is still built.
    try {
        iconFile = document.applicationIconFile();
    } catch (const kx::RuntimeException& error) {
        Tarnkit::log(QStringLiteral("cGroupApplicationInfo4_5_alt2: no application icon for the preview: ") + error.message());
    }
    if (!iconFile.isNull()) {
        // A file that gives no image leaves the icon key out, just like a missing file.
        if (kx::ns::Object* image = AppKit::NSImage_withFolderItem(iconFile))
            options.insert(QStringLiteral("ApplicationIcon"), kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(image)));
    }

    kx::FileItem credits;
    try {
        // An unsaved document throws here instead of returning a null item. The caught case leaves
        // credits null, and the test below checks for null before it asks whether the file exists.
        credits = document.fileCredits();
    } catch (const kx::NilObjectException&) {
        // No package yet, so no credits file.
    }
    if (!credits.isNull() && credits.exists()) {
        const auto read = kx::ui::appkit::NSAttributedString::readFile(credits.nativePath());
        if (read)
            options.insert(QStringLiteral("Credits"), kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(read.value())));
        else
            Tarnkit::log(QStringLiteral("cGroupApplicationInfo4_5_alt2: the credits cannot be read: ") + read.error());
    } else {
        // Empty credits are passed on purpose: without this key the panel would look for the
        // running program's own credits and show them as if they were the document's.
        options.insert(QStringLiteral("Credits"),
                       kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(kx::ui::appkit::NSAttributedString::make())));
    }
    return options;
}

void cGroupApplicationInfo4_5_alt2::showAboutPanel(kestrixDocument& document)
{
    const QVariantMap options = aboutPanelOptions(document);
    // The map is wrapped as one QVariant inside the argument list, because the message takes a
    // single dictionary and not a list of its entries.
    kx::ns::sendMessage(AppKit::Application::sharedApplication(), "orderFrontStandardAboutPanelWithOptions:",
                        {QVariant(options)});
}

// ---- help, notifications ----

void cGroupApplicationInfo4_5_alt2::PushButton1_Action()
{
    showHelpPage(kVersionHelpPage);
}

// Sorts the notifications by name. They are not addressed to this page alone, so each branch first
// finds out whether the message concerns its own window, dictionary or document and ignores it
// otherwise.
void cGroupApplicationInfo4_5_alt2::notificationReceived(const QString& name, const kx::Variant& value,
                                                         const kx::Variant& sender)
{
    const std::shared_ptr<kestrixDocument> owner = windowDocument();
    if (!owner)
        return;
    if (name == kChannelChanged) {
        kx::ui::Window* window = trueWindow();
        // The sender is compared with this page's window, so a channel changed in another
        // document's window does not refill this one.
        if (!window || sender != kx::Variant::fromGuardedObject(window->guard()))
            return;
        // The refill comes first, as the marks, the stage box and the preview all depend on the
        // channel and on the controls' new state. The preview comes last because it reads the
        // selected segment.
        displayData(owner);
        updateRequiredFields(true);
        mincludeStage->setEnabled(owner->channel() != kAppStoreChannel);
        updateVersionNumberPreview();
        return;
    }
    if (name == kDictionarySaved) {
        // The dictionaries are compared by identity, not by content, so an equal dictionary of
        // another document does not match. A value without a native dictionary is ignored. Only
        // the preview is renewed here; the text fields are not refilled.
        kx::ns::Object* saved = DocumentDictionary::nativeDictionaryOf(value);
        if (saved && owner->infoPlist() && owner->infoPlist()->Handle() == saved)
            updateVersionNumberPreview();
        return;
    }
    // The value carries the document whose source was set. The preview follows because it is the
    // document's replacer that supplies the version strings.
    if (name == kSourceFileSet && value.toObject<kestrixDocument>() == owner)
        updateVersionNumberPreview();
}
