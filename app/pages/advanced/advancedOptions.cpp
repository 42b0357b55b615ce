/*
 * Builds the advanced options sheet from static tables of rows and paints its background and
 * frame. The constructor fixes the window's size, then hands the joined table to a builder, which
 * makes the controls; the rows' handlers store some of them in the window's members and route
 * their events to its methods. Controls without a member are found again by name and index, so the
 * names in the rows are keys that the lookups depend on. Edits of the fields, text areas and check
 * boxes meet in changed(), which counts them only once the sheet is loaded.
 */
#include "app/pages/advanced/advancedOptions.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/lists/NSScroller.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/contentCacheCanvas.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/BackgroundDrawing.h"

#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QIcon>
#include <QPixmap>

#include <functional>

using kx::ui::Control;

namespace {

// The page values follow the order of the captions given to the tab panel in headingRows().
// Reordering one without the other would put the rows on the wrong tab.
constexpr int kGeneral = 0;
constexpr int kCodeSigning = 1;
constexpr int kAssociations = 2;

// AppKit's NSFocusRingTypeExterior as a plain integer, the form in which sendMessage passes it on.
constexpr qint64 kExteriorFocusRing = 2;

// Serves both as the tab panel's own name and as the parent of the rows on its pages, so the two
// cannot drift apart.
const char* const kPanel = "TabPanel1";

} // namespace

// The controls are built last, on a window that already has its final size. Virtual handlers
// reached during construction run this class's own versions, not those of a derived class. As
// updating is still 0, no value set while building counts as the user's change.
advancedOptions::advancedOptions()
    : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Advanced"));
    setWidth(540);
    setHeight(554);
    // Minimum and maximum both equal the size, because the rows use fixed coordinates: Save, for
    // example, starts at 440 and is 80 wide, so it ends at 520, 20 points short of the 540 edge.
    setMinimumSize(540, 554);
    setMaximumSize(540, 554);
    setResizeable(false);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setFullScreenButton(false);
    buildControls();
}

advancedOptions::~advancedOptions()
{
    // The popover is held by a shared pointer, so another holder can keep it alive longer than the
    // sheet. Clearing its action keeps a late click from calling into a destroyed window. The
    // pointer is null when no popover was made.
    if (m_popover)
        m_popover->action = nullptr;
}

namespace {

using W = advancedOptions;
using Row = kx::ui::table::Row<W>;
using kx::ui::table::as;
using kx::ui::table::button;
using kx::ui::table::checkBox;
using kx::ui::table::group;
using kx::ui::table::keep;
using kx::ui::table::label;
using kx::ui::table::make;
using kx::ui::table::popupMenu;
using kx::ui::table::set;
using kx::ui::TextAlign;

// A version component: at most two digits, centred, with its hint and help.
// Anything but a digit typed is dropped before the sheet counts a change.
// An empty field is stored as 0, so its grey hint is a dash rather than an
// example number that reads as a value; the examples are in the help tags.
Row versionField(Row at, const char* help)
{
    at.make = make<kx::ui::TextField>();
    // The help text is converted now and held by value, because the settings run later, when a
    // control is made, and again for each new sheet built from the same table.
    at.settings = set<kx::ui::TextField>([help = QString::fromUtf8(help)](kx::ui::TextField& field) {
        field.setHint(QStringLiteral("\u2013"));
        field.setHelpTag(help + QStringLiteral("\rAn empty field counts as 0."));
        field.setTextAlign(TextAlign::Center);
        field.setHasBorder(true);
        // Two digits limit a component to 99; a version such as 10.14.0 is spread over three
        // fields holding 10, 14 and 0.
        field.setMaximumCharactersAllowed(2);
        field.setAllowSpellChecking(false);
    });
    at.handlers = [](W& w, Control& c) {
        // The handler below is stored in the field's own event, so the plain pointer it holds to
        // that field does not outlive it.
        auto* raw = &as<kx::ui::TextField>(c);
        raw->TextChange.attach([&w, raw](Control&) {
            // QChar::isDigit also accepts the digits of other scripts; the test for codes below
            // 128 leaves just 0 to 9.
            QString digits;
            for (const QChar ch : raw->text())
                if (ch.isDigit() && ch.unicode() < 128)
                    digits += ch;
            // Typing "1a" gives digits "1", which differs from the text, so the field is rewritten
            // and this call ends without counting a change. A change event raised by that
            // rewriting finds both equal and goes on to changed(), so the handler cannot loop.
            if (digits != raw->text()) {
                raw->setText(digits);
                return;
            }
            w.changed();
        });
    };
    return at;
}

// A box of additional commands, with the exterior focus ring.
Row commandsArea(Row at)
{
    at.make = make<kx::ui::TextArea>();
    at.settings = set<kx::ui::TextArea>([](kx::ui::TextArea& textArea) {
        textArea.setStyled(true);
        textArea.setAllowSpellChecking(true);
        textArea.setAllowTabs(false);
        textArea.setScrollbarVertical(true);
        textArea.setScrollbarHorizontal(false);
        textArea.setHasBorder(true);
    });
    at.handlers = [](W& w, Control& c) {
        auto& textArea = as<kx::ui::TextArea>(c);
        textArea.TextChange.attach([&w](Control&) { w.changed(); });
        // The focus ring is set by a message to the native object behind handle(), so it waits for
        // the control to open instead of going with the settings above.
        textArea.Open.attach(
            [](Control& opened) { kx::ns::sendMessage(opened.handle(), "setFocusRingType:", {kExteriorFocusRing}); });
    };
    return at;
}

// An icon well showing the image `image` gives once it opens.
Row imageIcon(Row at, kx::ns::Object* (*image)())
{
    at.make = make<iconWell>();
    // The row keeps the function and not its result: the table lives on after a sheet is gone,
    // while the image is asked for anew when a well opens.
    at.handlers = [image](W&, Control& c) {
        as<iconWell>(c).Open.attach([image](iconWell& opened) { opened.setNSImage(image()); });
    };
    return at;
}

// Takes no arguments, as do the two functions after it, so that it fits the plain function pointer
// imageIcon() expects.
kx::ns::Object* cautionImage()
{
    return AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"));
}

kx::ns::Object* folderImage()
{
    return AppKit::NSImage_withName(QStringLiteral("NSImageNameFolder"));
}

// Asks by bundle identifier, not by image name as the two functions above do. The icon stands
// beside the script and viewer boxes of the automatically added entitlements.
kx::ns::Object* radoImage()
{
    return AppKit::NSImageForBundleIdentifier(QStringLiteral("com.rado.rado"));
}

// A check box the user's change marks; `checked` at first when so drawn.
Row changeBox(Row at, const char* caption, bool checked = false)
{
    // This replaces any settings the row came with, so a row passed with checked set must not
    // bring its own. The tick is set while the sheet is being built, before changes count.
    if (checked)
        at.settings = set<kx::ui::CheckBox>([](kx::ui::CheckBox& box) { box.setValue(true); });
    // Each box made here reports to the same changed(), which learns only that something was
    // edited, not which box.
    return checkBox<W>(std::move(at), {.caption = caption}, &W::changed);
}

} // namespace

// The heading, its explanation and the tab panel.
kx::ui::table::Rows<advancedOptions> advancedOptions::headingRows()
{
    // The row functions are static members because their lambdas reach private members such as
    // mTabPanel1; the free helpers above can use only public ones such as changed(). Rows named
    // "tLabel" run through several of these functions and are told apart by index alone: 2 and 3
    // here, 0, 1, 4 and 5 under General, 6, 7, 9, 10 and 11 under Code Signing. A new one needs an
    // unused index.
    return {
        label<W>({.name = "tLabel", .index = 2, .left = 20, .top = 20, .width = 460, .height = 20},
                 {.text = "Advanced Options", .bold = true}),
        label<W>({.name = "tLabel", .index = 3, .left = 20, .top = 41, .width = 500, .height = 59},
                 {.text = "These options shouldn't be altered with unless you know what they're going to do, as they can "
                          "easily cause failures of various kinds, including the inability for the application to launch "
                          "or function.",
                  .multiline = true}),
        {.name = kPanel, .left = 20, .top = 105, .width = 500, .height = 397,
         .make = [] {
             return std::make_unique<kx::ui::TabPanel>(
                 QStringList{QStringLiteral("General"), QStringLiteral("Code Signing"), QStringLiteral("Associations")});
         },
         .handlers = [](W& w, Control& c) {
             // The panel's row comes before the rows that name it as their parent. Value 0 makes
             // the sheet start on General.
             w.mTabPanel1 = &as<kx::ui::TabPanel>(c);
             w.mTabPanel1->setValue(0);
         }},
    };
}

// The "General" tab.
kx::ui::table::Rows<advancedOptions> advancedOptions::generalRows()
{
    // The group box comes first so that it lies behind its fields. The check box above them spans
    // 143 to 163 and so crosses the group's top edge at 160, standing where a caption would.
    // Fields and separators join without gaps: the first SDK field covers 127 to 157, its
    // separator 157 to 169, the next field starts at 169. Indexes 0, 1 and 2 of "SDKValue" and
    // "minOSValue" are the major, minor and bug parts, which the lookups of the same names rely
    // on.
    return {
        group<W>({.name = "gBox", .index = 2, .parent = kPanel, .page = kGeneral, .left = 40, .top = 160, .width = 460,
                  .height = 104},
                 {}),
        changeBox({.name = "replaceMachOVersionShould", .parent = kPanel, .page = kGeneral, .left = 50, .top = 143,
                   .width = 357, .height = 20},
                  "Executable minimum macOS && SDK"),
        label<W>({.name = "tLabel", .index = 0, .parent = kPanel, .page = kGeneral, .left = 82, .top = 172, .width = 33,
                  .height = 20},
                 {.text = "SDK", .align = TextAlign::Right}),
        versionField({.name = "SDKValue", .index = 0, .parent = kPanel, .page = kGeneral, .left = 127, .top = 171,
                      .width = 30, .height = 22},
                     "SDK Major version.\rFor macOS 10.14.0, this would be the first component \"10\"."),
        label<W>({.name = "fieldSeperator", .index = 0, .parent = kPanel, .page = kGeneral, .left = 157, .top = 172,
                  .width = 12, .height = 20},
                 {.text = "\u2022", .align = TextAlign::Center}),
        versionField({.name = "SDKValue", .index = 1, .parent = kPanel, .page = kGeneral, .left = 169, .top = 171,
                      .width = 30, .height = 22},
                     "SDK Minor version.\rFor macOS 10.14.0, this would be the second component \"14\"."),
        label<W>({.name = "fieldSeperator", .index = 1, .parent = kPanel, .page = kGeneral, .left = 199, .top = 172,
                  .width = 12, .height = 20},
                 {.text = "\u2022", .align = TextAlign::Center}),
        versionField({.name = "SDKValue", .index = 2, .parent = kPanel, .page = kGeneral, .left = 211, .top = 171,
                      .width = 30, .height = 22},
                     "SDK Bug version.\rFor macOS 10.14.0, this would be the last component \"0\"."),
        label<W>({.name = "tLabel", .index = 1, .parent = kPanel, .page = kGeneral, .left = 253, .top = 172, .width = 80,
                  .height = 20},
                 {.text = "Min macOS", .align = TextAlign::Right}),
        versionField({.name = "minOSValue", .index = 0, .parent = kPanel, .page = kGeneral, .left = 345, .top = 171,
                      .width = 30, .height = 22},
                     "Minimum macOS Version - Major.\rFor macOS 10.11.6, this would be the first component \"10\"."),
        label<W>({.name = "fieldSeperator", .index = 2, .parent = kPanel, .page = kGeneral, .left = 375, .top = 172,
                  .width = 12, .height = 20},
                 {.text = "\u2022", .align = TextAlign::Center}),
        versionField({.name = "minOSValue", .index = 1, .parent = kPanel, .page = kGeneral, .left = 387, .top = 171,
                      .width = 30, .height = 22},
                     "Minimum macOS Version - Minor Version.\rFor macOS 10.11.6, this would be the second component \"11\"."),
        label<W>({.name = "fieldSeperator", .index = 3, .parent = kPanel, .page = kGeneral, .left = 417, .top = 172,
                  .width = 12, .height = 20},
                 {.text = "\u2022", .align = TextAlign::Center}),
        versionField({.name = "minOSValue", .index = 2, .parent = kPanel, .page = kGeneral, .left = 428, .top = 171,
                      .width = 30, .height = 22},
                     "Minimum macOS Version - Bug Version.\rFor macOS 10.11.6, this would be the last component \"6\"."),
        imageIcon({.name = "cautionIcon", .index = 0, .parent = kPanel, .page = kGeneral, .left = 49, .top = 203,
                   .width = 18, .height = 18},
                  cautionImage),
        label<W>({.name = "tLabel", .index = 4, .parent = kPanel, .page = kGeneral, .left = 72, .top = 201, .width = 419,
                  .height = 20},
                 {.text = "Application must be fully tested after altering this value", .bold = true}),
        label<W>({.name = "tLabel", .index = 5, .parent = kPanel, .page = kGeneral, .left = 72, .top = 223, .width = 419,
                  .height = 33},
                 {.text = "Alters macOS compatibility behaviour, which may result in crashes, poor performance or "
                          "unexpected behaviors. If problems occur, unselect this option.",
                  .font = "SmallSystem", .multiline = true}),
        changeBox({.name = "permissionsReset", .parent = kPanel, .page = kGeneral, .left = 50, .top = 276, .width = 450,
                   .height = 20},
                  "Reset App's Permissions"),
        group<W>({.name = "gBox", .index = 3, .parent = kPanel, .page = kGeneral, .left = 40, .top = 308, .width = 460,
                  .height = 84},
                 {.caption = "Additional Wrapping Commands"}),
        commandsArea({.name = "addWrapping", .parent = kPanel, .page = kGeneral, .left = 50, .top = 333, .width = 440,
                      .height = 49}),
        group<W>({.name = "gBox", .index = 1, .parent = kPanel, .page = kGeneral, .left = 40, .top = 404, .width = 460,
                  .height = 84},
                 {.caption = "Additional Notarization Commands"}),
        commandsArea({.name = "addNotarization", .parent = kPanel, .page = kGeneral, .left = 50, .top = 429, .width = 440,
                      .height = 49}),
    };
}

// The "Code Signing" tab.
kx::ui::table::Rows<advancedOptions> advancedOptions::codeSigningRows()
{
    // The caption "MacOS subfolder" starts with spaces to leave room for the folder icon, whose
    // row follows and so lies in front of the box. In the popup the "-" entry takes a position of
    // its own: "Automatic" is 0, "Inheritance Plus" 2 and "None" 5, so adding or removing an entry
    // shifts those after it. The last three boxes are made ticked; the other check boxes of this
    // tab leave the optional argument at false.
    return {
        label<W>({.name = "Label2", .parent = kPanel, .page = kCodeSigning, .left = 40, .top = 143, .width = 230,
                  .height = 20},
                 {.text = "Additional Code Signing Commands"}),
        commandsArea({.name = "addCodeSigning", .parent = kPanel, .page = kCodeSigning, .left = 40, .top = 168,
                      .width = 460, .height = 49}),
        changeBox({.name = "signingUseCertName", .parent = kPanel, .page = kCodeSigning, .left = 40, .top = 229,
                   .width = 460, .height = 20},
                  "Use certificate name with code signing API"),
        label<W>({.name = "tLabel", .index = 6, .parent = kPanel, .page = kCodeSigning, .left = 63, .top = 249,
                  .width = 447, .height = 16},
                 {.text = "Lets codesign choose the certificate via name, instead of naming its identity explicitly.",
                  .font = "SmallSystem"}),
        changeBox({.name = "useAppleDeveloperChannelForDebugging", .parent = kPanel, .page = kCodeSigning, .left = 40,
                   .top = 277, .width = 460, .height = 20},
                  "Use Apple Developer channel for debugging App Store applications"),
        label<W>({.name = "tLabel", .index = 11, .parent = kPanel, .page = kCodeSigning, .left = 61, .top = 297,
                  .width = 447, .height = 16},
                 {.text = "Disable option to debug with the App Store submission certificate", .font = "SmallSystem"}),
        imageIcon({.name = "cautionIcon", .index = 1, .parent = kPanel, .page = kCodeSigning, .left = 40, .top = 327,
                   .width = 18, .height = 18},
                  cautionImage),
        label<W>({.name = "tLabel", .index = 7, .parent = kPanel, .page = kCodeSigning, .left = 63, .top = 327,
                  .width = 437, .height = 20},
                 {.text = "Temporarily Force sign Non-Executable files in these locations"}),
        changeBox({.name = "forcesignMacOS", .parent = kPanel, .page = kCodeSigning, .left = 63, .top = 352, .width = 439,
                   .height = 20},
                  "      MacOS subfolder"),
        imageIcon({.name = "tlabelIcon", .index = 0, .parent = kPanel, .page = kCodeSigning, .left = 84, .top = 352,
                   .width = 16, .height = 20},
                  folderImage),
        label<W>({.name = "tLabel", .index = 9, .parent = kPanel, .page = kCodeSigning, .left = 40, .top = 384,
                  .width = 201, .height = 20},
                 {.text = "Nested executables entitlements"}),
        popupMenu<W>({.name = "nestedEntitlements", .parent = kPanel, .page = kCodeSigning, .left = 253, .top = 386,
                      .width = 180, .height = 20},
                     {.rows = {QStringLiteral("Automatic"), QStringLiteral("-"), QStringLiteral("Inheritance Plus"),
                               QStringLiteral("Inheritance"), QStringLiteral("Main Entitlements"), QStringLiteral("None")},
                      .selected = 0},
                     &W::nestedEntitlements_Change,
                     [](W& w, kx::ui::PopupMenu& made) {
                         // The pointer is stored before the open handler is attached, so
                         // nestedEntitlements_Open() can already use it. A change goes to
                         // nestedEntitlements_Change() and not straight to changed(), because the
                         // sheet also tracks whether a popup row was chosen.
                         w.mnestedEntitlements = &made;
                         made.Open.attach([&w](Control&) { w.nestedEntitlements_Open(); });
                     }),
        label<W>({.name = "tLabel", .index = 10, .parent = kPanel, .page = kCodeSigning, .left = 40, .top = 416,
                  .width = 201, .height = 20},
                 {.text = "Automatically added entitlements"}),
        imageIcon({.name = "tlabelIcon", .index = 1, .parent = kPanel, .page = kCodeSigning, .left = 64, .top = 441,
                   .width = 16, .height = 20},
                  radoImage),
        label<W>({.name = "Label1", .parent = kPanel, .page = kCodeSigning, .left = 88, .top = 441, .width = 40,
                  .height = 20},
                 {.text = "Rado"}),
        changeBox({.name = "autoAddEntitlementsRadoScript", .parent = kPanel, .page = kCodeSigning, .left = 160,
                   .top = 441, .width = 110, .height = 20},
                  "RadoScript", true),
        changeBox({.name = "autoAddEntitlementsRadoHTMLViewer", .parent = kPanel, .page = kCodeSigning, .left = 282,
                   .top = 441, .width = 110, .height = 20},
                  "HTMLViewer", true),
        changeBox({.name = "autoAddEntitlementsElectron", .parent = kPanel, .page = kCodeSigning, .left = 63, .top = 466,
                   .width = 118, .height = 20},
                  "Electron", true),
    };
}

// The "Associations" tab, then the buttons and the never-shown helpers.
kx::ui::table::Rows<advancedOptions> advancedOptions::associationsRows()
{
    // The list and its Finder button belong to the tab panel. The rows after them name no parent
    // or page, so they stay in place whichever tab is chosen. The panel ends at 105 + 397 = 502,
    // which leaves 12 points above the Cancel and Save buttons at 514.
    return {
        {.name = "associationsList", .parent = kPanel, .page = kAssociations, .left = 40, .top = 143, .width = 460,
         .height = 313,
         .make = make<TWListboxAquaContentList>(),
         .settings = set<TWListboxAquaContentList>([](TWListboxAquaContentList& list) {
             list.setColumnCount(2);
             // The tab character splits the heading in two: "Bundle Identifier" for column 0 and a
             // single space for column 1, which has nothing to announce.
             list.setInitialValue(QStringLiteral("Bundle Identifier\t "));
             list.setHasHeading(true);
             // The second column is fixed at 24 points and the first takes the width that is left,
             // at most 436 of the list's 460.
             list.setColumnWidths(QStringLiteral("*, 24"));
             list.setRowHeight(20);
             // Several rows can be selected at once, so code acting on the selection must cope
             // with more than one.
             list.setSelectionType(kx::ui::ListBox::SelectionType::Multiple);
             list.setBackgroundStyle(TWListboxForAqua::backgroundStyleValues(1));
             list.setBorderStyle(TWListboxForAqua::borderStyleValues(0));
             list.setRowStyle(TWListboxForAqua::rowStyleValues(2));
             list.setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
             // Columns count from 0, so this is the narrow second column with the blank heading.
             // Changing the column order means changing this index, the heading and the widths
             // together.
             list.setRemoveColumnIndex(1);
             list.setWallpaperTinting(TWListboxForAqua::wallpaperTintingValues(0));
             list.setHighlightRowID(0);
         }),
         .handlers = [](W& w, Control& c) {
             auto& list = as<TWListboxAquaContentList>(c);
             // Stored before the events are attached, since their handlers are methods of the
             // sheet that reach the list through this member.
             w.massociationsList = &list;
             list.Open.attach([&w](Control&) { w.associationsList_Open(); });
             list.DropObject.attach(
                 [&w](Control&, kx::ui::DragItem& drag, int action) { w.associationsList_DropObject(drag, action); });
             list.confirmDelete.attach([&w](TWListboxAquaContentList&) { w.associationsList_confirmDelete(); });
             // Unlike the handlers attached above, this one returns a value: the list asks about a
             // row and the sheet's answer goes back to it.
             list.cancelRemove.attach(
                 [&w](TWListboxAquaContentList&, int row) { return w.associationsList_cancelRemove(row); });
         }},
        button<W, TWPushButton>(
            {.name = "showInFinder", .parent = kPanel, .page = kAssociations, .left = 40, .top = 468, .width = 16,
             .height = 16,
             .settings = set<TWPushButton>([](TWPushButton& button) {
                 // These three are plain members of the button, set before it opens; the border is
                 // also turned off by a call in the open handler below.
                 button.border = Tarnkit::borderless;
                 button.controlSize = 0;
                 button.destructive = false;
             })},
            {}, &W::showInFinder_Action,
            [](W& w, TWPushButton& button) {
                // The lambda given to Open captures nothing and works on the button it is passed,
                // while the click goes to showInFinder_Action() of the sheet.
                w.mshowInFinder = &button;
                button.Open.attach([](TWPushButton& opened) {
                    // The follow-link arrow, scaled down to the button, never up.
                    opened.setBordered(false);
                    kx::ns::Object* image =
                        AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
                    // The arrow arrives as a native image, but setImage() takes a QIcon, so it is
                    // converted by way of QImage and QPixmap.
                    const QImage picture = kx::ui::appkit::imageOfValue(kx::ns::handleValue(kx::ns::handleOf(image)));
                    // With a null picture the button is left without an icon, and stays usable,
                    // instead of being given an empty one.
                    if (!picture.isNull())
                        opened.setImage(QIcon(QPixmap::fromImage(picture)));
                });
            }),

        button<W>({.name = "helpButton", .left = 20, .top = 522, .width = 20, .height = 20}, {}, &W::helpButton_Action,
                  [](W& w, kx::ui::PushButton& button) {
                      // Cancel and Save need only their pointers stored, for which keep() is
                      // enough; this button also needs its style set, so a lambda does both.
                      w.mhelpButton = &button;
                      button.setButtonStyle(kx::ui::PushButton::Style::Help);
                  }),
        button<W>({.name = "cancelButton", .left = 348, .top = 514, .width = 80, .height = 20},
                  {.caption = "Cancel", .isCancel = true}, &W::cancelButton_Action, keep(&W::mcancelButton)),
        button<W>({.name = "saveButton", .left = 440, .top = 514, .width = 80, .height = 20},
                  {.caption = "Save", .isDefault = true}, &W::saveButton_Action, keep(&W::msaveButton)),
        // Wholly above the content: never shows.
        {.name = "contentCacheCanvas1", .left = 0, .top = -133, .width = 100, .height = 100,
         .make = make<contentCacheCanvas>()},
        {.name = "TWWC", .hasFrame = false, .make = make<TWWallpaperConcealer>()},
    };
}

// The sheet's rows, back to front, in the places of the design (content
// coordinates, also inside the tab panel): its heading and explanation, the
// tab panel and its tabs' rows, then the buttons and the never-shown helpers.
const kx::ui::table::Rows<advancedOptions>& advancedOptions::controlTable()
{
    // Made once, at the first call, and shared by all later sheets. The lambdas in the rows must
    // therefore not capture a window: they get the one being built as their argument.
    static const kx::ui::table::Rows<W> table = [] {
        kx::ui::table::Rows<W> rows;
        // The order of the four parts is the order of creation and of layering. The heading part
        // has to come before the next three because it holds the tab panel they refer to. The
        // elements of a braced list are constant, so the rows are copied out of it, not moved.
        for (const auto& part : {headingRows(), generalRows(), codeSigningRows(), associationsRows()})
            rows.insert(rows.end(), part.begin(), part.end());
        return rows;
    }();
    return table;
}


// Called once, from the constructor. The control pointers in the header are null until the
// handlers of their rows have run here.
void advancedOptions::buildControls()
{
    kx::ui::table::Builder<advancedOptions>(*this, "advancedOptions").buildAll(controlTable());
}

// The name is the one given in the table, and the index tells controls of the same name apart:
// "cautionIcon" with 0 is on the General tab, with 1 on Code Signing.
Control* advancedOptions::control(const QString& name, int index) const
{
    return findControl(name, index);
}

// The result is null when the control found is no check box, so asking for "addWrapping", a text
// area, gives null; callers must test before use. No index is passed, which suits the check boxes
// because each has a name of its own.
kx::ui::CheckBox* advancedOptions::check(const char* name) const
{
    return dynamic_cast<kx::ui::CheckBox*>(findControl(QString::fromLatin1(name)));
}

// Index 0 is the major, 1 the minor and 2 the bug part: for SDK 10.14.0, index 1 is the field for
// 14. The table has no row for another index.
kx::ui::TextField* advancedOptions::SDKValue(int index) const
{
    return dynamic_cast<kx::ui::TextField*>(findControl(QStringLiteral("SDKValue"), index));
}

// Numbered like the SDK fields: for a minimum of 10.11.6, index 2 is the field for 6.
kx::ui::TextField* advancedOptions::minOSValue(int index) const
{
    return dynamic_cast<kx::ui::TextField*>(findControl(QStringLiteral("minOSValue"), index));
}

// Meant for the rows made by commandsArea(): "addWrapping", "addNotarization" and
// "addCodeSigning". A control of another kind gives null.
kx::ui::TextArea* advancedOptions::area(const char* name) const
{
    return dynamic_cast<kx::ui::TextArea*>(findControl(QString::fromLatin1(name)));
}

void advancedOptions::changed()
{
    // At 0 the sheet is still being built or loaded, and values put into the controls then must
    // not look like edits. The first edit after loading turns 1 into 2, and later ones find 2 and
    // leave it.
    if (updating == 1)
        updating = 2;
}

void advancedOptions::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // The colours are brought up to date first because the frame below is drawn with one of them;
    // otherwise it could appear in the colour of the previous theme.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    // Drawn before the frame, so the stripes cannot cover its lines.
    if (Tarnkit::pinstripesShouldDraw)
        Tarnkit::pinstripesForContentDraw(*this, g, 0);
    // The top edge lies just above the content; left, right and bottom show.
    g.setDrawingColor(macOSThemeColors::windowFrameColor());
    // At a height of 554 the rectangle starts at -1 and is 555 high, so its last row is 553, the
    // lowest visible one. Without the extra 1 the bottom line would move up to 552.
    g.DrawRectangle(0, -1, g.Width(), g.Height() + 1);
    // The base class comes last, so whatever it paints lies over the stripes and the frame.
    kx::ui::Window::Event_Paint(g, areas);
}
