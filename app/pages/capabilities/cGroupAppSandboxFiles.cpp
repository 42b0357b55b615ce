/*
 * Shows and edits the sandbox's file entitlements: five access levels, the bookmark keys,
 * executable creation, and a list of paths for debugging. Each segment or box carries its
 * entitlement key as its tag, set when the control opens. Both directions go through that tag:
 * Event_displayData reads the keys to set the controls, and the segment and box handlers store a
 * true value or remove the key, unless updating is set. The tags must therefore be in place before
 * a document is shown. The path list works on entitlementsDebugging instead, and drops, menu and
 * panels all add to it through addnewEntry.
 */
#include "app/pages/capabilities/cGroupAppSandboxFiles.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/pageRows.h"
#include "app/pages/rows/NSArrayStringListForAqua.h"
#include "app/pages/rows/stringListHandlers.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/checkBoxWithTag.h"
#include "app/controls/small/darkSegmentedControl.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/kernel/GuardedReference.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/windows/Window.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Both groups are 538 wide and start at 20, which leaves 20 on the right as well.
constexpr int kWidth = 578;
// The page ends exactly with the lower group: 180 + 118 = 298.
constexpr int kHeight = 298;
// Two segments come to 110, the width the table gives each segmented control.
constexpr int kSegmentWidth = 55;
// The framework's alignments: 0 and 1 left, 2 centre, 3 right.

enum AddRow { kSelectFile = 1, kSelectFolder = 2, kManuallyAdd = 3 };

// Under a segment key only a Boolean true or a non-zero number is on.
bool readsTrue(const kx::Variant& value)
{
    // The kind is tested first, so text is never converted: a stored string such as "true" or "1"
    // reads as off, while an Int32 of 2 or a Double of 0.5 reads as on.
    switch (value.kind()) {
    case kx::Variant::Boolean:
        return value.toBool();
    case kx::Variant::Int32:
    case kx::Variant::Int64:
        // Both integer widths are read as 64 bits, so neither is cut short before the comparison.
        return value.toInt64() != 0;
    case kx::Variant::Single:
    case kx::Variant::Double:
        return value.toDouble() != 0;
    default:
        return false;
    }
}

// The handlers here write a key as Boolean true or else remove it, so they never store a false.
void setTrue(kestrixDocument& document, const QString& key)
{
    document.entitlements()->value(key, kx::ns::Number::withBool(true).get());
}

// The tag is set in the control's Open, so a call before that would not give the entitlement's
// key.
QString keyOf(darkSegmentedControl& control, int segment)
{
    return control.tag(segment).toString();
}

// For handlers that are about to change the document. The handler's name ends up in the message,
// for example "cGroupAppSandboxFiles.accessLevel_Action: no document".
std::shared_ptr<kestrixDocument> documentOf(const controlsHolder& page, const char* handler)
{
    // Returned as a shared pointer, so the document stays alive until the handler is done with it.
    std::shared_ptr<kestrixDocument> document = page.document();
    if (!document)
        throw kx::NilObjectException(QStringLiteral("cGroupAppSandboxFiles.%1: no document").arg(QLatin1String(handler)));
    return document;
}

// Member index to slot in the label icon array.
constexpr std::array<int, 8> kIconMembers{5, 6, 7, 8, 9, 11, 12, -1};

// The icons are numbered with a gap, 5 to 9 and then 11 and 12, so an icon's number is not its
// place: 9 sits in slot 4 and 11 in slot 5.
constexpr std::size_t labelIconSlot(int member)
{
    for (std::size_t slot = 0; slot < kIconMembers.size(); ++slot) {
        if (kIconMembers[slot] == member)
            return slot;
    }
    // Reached when a row names an icon that kIconMembers lacks. In an ordinary call it throws
    // while the page is being made; in a constant expression it would stop the build.
    throw std::logic_error("a label icon with no slot of its own");
}

// Two small segments, chosen independently.
void twoSegments(darkSegmentedControl& made, const char* first, const char* second)
{
    made.controlSize = 1;
    // Multiple lets both segments be on at once, which both uses need: Write is shown together
    // with Read, and App and Doc are chosen separately.
    made.setSelectionStyle(kx::ui::SegmentedControl::Multiple);
    made.AddSegment(QString::fromLatin1(first), kSegmentWidth);
    made.AddSegment(QString::fromLatin1(second), kSegmentWidth);
    // Comes last, because the size to fit depends on both segments being there.
    made.SizeToFit();
}

} // namespace

// The order ties three things together: entry n here, slot n in mlevels, and the row that names
// accessLevels()[n].control. If an entry moved without its row, the keys for Movies, say, would
// sit beside another folder's caption.
const std::array<cGroupAppSandboxFiles::AccessLevel, 5>& cGroupAppSandboxFiles::accessLevels()
{
    // Built on the first call and kept until the program ends, which the layout relies on: its
    // Open handlers hold references to single entries.
    static const std::array<AccessLevel, 5> levels{{
        {"dialogAccess", QStringLiteral("com.apple.security.files.user-selected.read-only"),
         QStringLiteral("com.apple.security.files.user-selected.read-write"),
         QStringLiteral("Read files selected from a Open dialog"),
         QStringLiteral("Read files selected from a Open dialog, Write to files selected from a Open or Save Dialog.")},
        {"downloadsFolderAccess", QStringLiteral("com.apple.security.files.downloads.read-only"),
         QStringLiteral("com.apple.security.files.downloads.read-write"),
         QStringLiteral("Read files in the users \"Downloads\" directory."),
         QStringLiteral("Read and write files in the users \"Downloads\" directory.")},
        {"moviesFolderAccess", QStringLiteral("com.apple.security.assets.movies.read-only"),
         QStringLiteral("com.apple.security.assets.movies.read-write"),
         QStringLiteral("Read files in the users \"Movies\" directory."),
         QStringLiteral("Read and write files in the users \"Movies\" directory.")},
        {"musicFolderAccess", QStringLiteral("com.apple.security.assets.music.read-only"),
         QStringLiteral("com.apple.security.assets.music.read-write"),
         QStringLiteral("Read files in the users \"Music\" directory."),
         QStringLiteral("Read and write files in the users \"Music\" directory.")},
        {"picturesFolderAccess", QStringLiteral("com.apple.security.assets.pictures.read-only"),
         QStringLiteral("com.apple.security.assets.pictures.read-write"),
         QStringLiteral("Read files in the users \"Pictures\" directory."),
         QStringLiteral("Read and write files in the users \"Pictures\" directory.")},
    }};
    return levels;
}

// Takes the layout's member numbers, not slots, so that an icon well can pass its own index
// straight in. A number without an icon gives null.
kx::ns::Object* cGroupAppSandboxFiles::labelIconImage(int member)
{
    // The numbers belong to the captions beside them on the page: 5 stands by the dialog row, 6 to
    // 9 by Downloads, Movies, Music and Pictures, 11 by the bookmarks and 12 by the executables.
    switch (member) {
    case 5:
        return AppKit::NSImage_withClassicIcon(QStringLiteral("gwin"));
    case 6:
        return generalFrames::coreTypesImage(QStringLiteral("DownloadsFolder"));
    case 7:
        return generalFrames::coreTypesImage(QStringLiteral("MovieFolderIcon"));
    case 8:
        return generalFrames::coreTypesImage(QStringLiteral("MusicFolderIcon"));
    case 9:
        return generalFrames::coreTypesImage(QStringLiteral("PicturesFolderIcon"));
    case 11:
        return AppKit::NSImage_withName(QStringLiteral("NSImageNameBookmarksTemplate"));
    case 12:
        return AppKit::NSImageForFileType(QStringLiteral("public.unix-executable"));
    default:
        return nullptr;
    }
}

QString cGroupAppSandboxFiles::folderEntry(const QString& path)
{
    // Adds the slash just once: "/Library/Fonts" becomes "/Library/Fonts/", while
    // "/Library/Fonts/" and "/" stay as they are. An empty path would become "/".
    return path.endsWith(u'/') ? path : path + u'/';
}

cGroupAppSandboxFiles::cGroupAppSandboxFiles()
{
    // The controls are made here and not at the first display, so the accessors and the event
    // handlers can count on them once the constructor is done.
    layOut();
}

// Makes the frame, then describes the other controls in one table and builds them with a single
// call. A row's handler gets the page and the finished control, and is the place where events are
// attached and settings made that the table has no column for.
void cGroupAppSandboxFiles::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("App Sandbox Files && Folders"),
                                 .icon = [] { return AppKit::NSImage_withClassicIcon(QStringLiteral("ofld")); },
                                 .identifier = QStringLiteral("appSandboxFilesAccess"),
                                 .width = kWidth,
                                 .height = kHeight});
    made.sectionTitle()->setWidth(233);
    // The frame's body box is the captionless group box of the access rows
    // (20, 46, 538 by 125, locked to all four edges).
    mappSandbox = made.body();
    // The access rows name this text as their parent, so it has to be set before the rows are
    // built.
    mappSandbox->setName(QStringLiteral("appSandbox"));
    // The box then ends at 171 (46 + 125), 9 points above the debugging group at 180.
    mappSandbox->setHeight(125);

    using P = cGroupAppSandboxFiles;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const kx::ui::table::Row<P>::Handlers unselectable = [](P&, Control& c) { as<kx::ui::Label>(c).setSelectable(false); };
    const kx::ui::table::Row<P>::Handlers iconOpen = [](P& p, Control& c) {
        as<iconWell>(c).Open.attach([&p](iconWell& well) { p.tlabelIcon_Open(well); });
    };
    // An access level's Read and Write segments carry its two keys and their
    // help from their Open on; the level is the slot its row keeps them in.
    const kx::ui::table::Row<P>::Handlers accessLevel = [](P& p, Control& c) {
        auto& made = as<darkSegmentedControl>(c);
        // The segments have to exist before Open can set tags and help on them by number.
        twoSegments(made, "Read", "Write");
        // Finds the level by the control's address in mlevels, so the slot must already hold this
        // control when the handler runs. The Music control is found at place 3, and
        // accessLevels()[3] gives its keys. A control missing from the array would give place 5,
        // one past the last level.
        const AccessLevel& access = accessLevels()[std::size_t(std::find(p.mlevels.begin(), p.mlevels.end(), &made)
                                                               - p.mlevels.begin())];
        // Captures one entry by reference, which stays valid because the levels are a static
        // array.
        made.Open.attach([&access](darkSegmentedControl& control) {
            control.tag(0, kx::Variant(access.key0));
            control.tag(1, kx::Variant(access.key1));
            control.helpTag(0, access.help0);
            control.helpTag(1, access.help1);
        });
        // The event hands over a plain Control, so the typed control is captured to reach its
        // segments.
        made.Action.attach([&p, &made](kx::ui::Control&, int segment) { p.accessLevel_Action(made, segment); });
    };

    // Controls lie in the page's coordinates.
    const pageRows::Rows<P> rows = {
        pageRows::control({.name = "tLabel", .index = 11, .parent = "appSandbox", .left = 52, .top = 61, .width = 100,
                           .height = 20, .handlers = unselectable},
                          &P::mtLabel, 0, "Open && Save"),
        pageRows::control({.name = "tLabel", .index = 12, .parent = "appSandbox", .left = 52, .top = 85, .width = 100,
                           .height = 20, .handlers = unselectable},
                          &P::mtLabel, 1, "Downloads"),
        pageRows::control({.name = "tLabel", .index = 13, .parent = "appSandbox", .left = 52, .top = 110, .width = 100,
                           .height = 20, .handlers = unselectable},
                          &P::mtLabel, 2, "Movies"),
        pageRows::control({.name = "tLabel", .index = 14, .parent = "appSandbox", .left = 312, .top = 61, .width = 100,
                           .height = 20, .handlers = unselectable},
                          &P::mtLabel, 3, "Music"),
        pageRows::control({.name = "tLabel", .index = 15, .parent = "appSandbox", .left = 312, .top = 86, .width = 100,
                           .height = 20, .handlers = unselectable},
                          &P::mtLabel, 4, "Pictures"),
        pageRows::icon({.name = "tlabelIcon", .index = 9, .parent = "appSandbox", .left = 292, .top = 85, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, labelIconSlot(9)),
        pageRows::icon({.name = "tlabelIcon", .index = 8, .parent = "appSandbox", .left = 292, .top = 61, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, labelIconSlot(8)),
        pageRows::icon({.name = "tlabelIcon", .index = 7, .parent = "appSandbox", .left = 32, .top = 110, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, labelIconSlot(7)),
        pageRows::icon({.name = "tlabelIcon", .index = 6, .parent = "appSandbox", .left = 32, .top = 85, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, labelIconSlot(6)),
        pageRows::icon({.name = "tlabelIcon", .index = 5, .parent = "appSandbox", .left = 32, .top = 60, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, labelIconSlot(5)),
        pageRows::control({.name = "tLabel", .index = 16, .parent = "appSandbox", .left = 312, .top = 111, .width = 100,
                           .height = 20, .handlers = unselectable},
                          &P::mtLabel, 5, "Bookmarks"),
        pageRows::icon({.name = "tlabelIcon", .index = 11, .parent = "appSandbox", .left = 292, .top = 111, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, labelIconSlot(11)),
        pageRows::control({.name = accessLevels()[0].control, .parent = "appSandbox", .left = 154, .top = 60, .width = 110,
                           .height = 18, .handlers = accessLevel},
                          &P::mlevels, 0),
        pageRows::control({.name = accessLevels()[1].control, .parent = "appSandbox", .left = 154, .top = 85, .width = 110,
                           .height = 24, .handlers = accessLevel},
                          &P::mlevels, 1),
        pageRows::control({.name = accessLevels()[2].control, .parent = "appSandbox", .left = 154, .top = 110, .width = 110,
                           .height = 24, .handlers = accessLevel},
                          &P::mlevels, 2),
        pageRows::control({.name = accessLevels()[3].control, .parent = "appSandbox", .left = 414, .top = 61, .width = 110,
                           .height = 24, .handlers = accessLevel},
                          &P::mlevels, 3),
        pageRows::control({.name = accessLevels()[4].control, .parent = "appSandbox", .left = 414, .top = 86, .width = 110,
                           .height = 24, .handlers = accessLevel},
                          &P::mlevels, 4),
        pageRows::control({.name = "bookmarksAccess", .parent = "appSandbox", .left = 414, .top = 111, .width = 110,
                           .height = 24,
                           .handlers = [](P& p, Control&) {
                               // The row has already put the control into mbookmarksAccess, so the
                               // handler takes it from there and needs no conversion of its
                               // argument.
                               darkSegmentedControl& made = *p.mbookmarksAccess;
                               twoSegments(made, "App", "Doc");
                               made.Open.attach([](darkSegmentedControl& control) {
                                   // Unlike the two keys of an access level, these do not replace
                                   // each other: bookmarksAccess_Action stores or removes each by
                                   // itself.
                                   control.tag(0, kx::Variant(QString::fromLatin1(kBookmarksAppKey)));
                                   control.tag(1, kx::Variant(QString::fromLatin1(kBookmarksDocumentKey)));
                                   control.helpTag(0, QStringLiteral("Creates Security-Scoped Bookmarks that can be used "
                                                                     "with this application only."));
                                   control.helpTag(1, QStringLiteral("Creates Security-Scoped Bookmarks that can only be "
                                                                     "used from the document that they're stored in."));
                               });
                               made.Action.attach([&p](kx::ui::Control&, int segment) { p.bookmarksAccess_Action(segment); });
                           }},
                          &P::mbookmarksAccess),
        pageRows::icon({.name = "tlabelIcon", .index = 12, .parent = "appSandbox", .left = 32, .top = 135, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, labelIconSlot(12)),
        pageRows::control({.name = "tLabel", .index = 17, .parent = "appSandbox", .left = 52, .top = 135, .width = 100,
                           .height = 20, .handlers = unselectable},
                          &P::mtLabel, 6, "Executables"),
        {.control = {.name = "createExecutables", .parent = "appSandbox", .left = 157, .top = 137, .width = 112, .height = 20,
                     .make = make<checkBoxWithTag>(),
                     .handlers = [](P& p, Control& c) {
                         // This row is written out instead of going through pageRows::control, so
                         // the handler has to fill the member itself. Without this line
                         // Event_displayData would use a null pointer.
                         p.mcreateExecutables = &as<checkBoxWithTag>(c);
                         p.mcreateExecutables->controlSize = 1;
                         // Set before Action is attached, so this first value cannot reach
                         // createExecutables_Action.
                         p.mcreateExecutables->setValue(false);
                         p.mcreateExecutables->Open.attach(
                             [](TWCheckBox& control) { control.tag = kx::Variant(QString::fromLatin1(kExecutablesKey)); });
                         p.mcreateExecutables->Action.attach([&p](kx::ui::Control&) { p.createExecutables_Action(); });
                     }},
         .label = "Allow Creation",
         .help = "App Sandbox applications cannot create (and sometimes cannot edit) executable files without this entitlement."},
        // Fixed text: shown whatever the channel or the box.
        {.control = {.name = "Label1", .parent = "appSandbox", .left = 256, .top = 137, .width = 282, .height = 20,
                     .make = make<kx::ui::Label>(),
                     .handlers = [](P& p, Control& c) {
                         p.mLabel1 = &as<kx::ui::Label>(c);
                         p.mLabel1->setFontName(QStringLiteral("SmallSystem"));
                         // The label starts at 256, inside the width of the check box, which ends
                         // at 269 (157 + 112). Right alignment pushes the text to the far end,
                         // away from the box's caption.
                         p.mLabel1->setTextAlign(kx::ui::TextAlign::Right);
                     }},
         .label = " App Store may not allow executable creation"},

        // The debugging-only paths, below the access rows.
        {.control = {.name = "GroupBox1", .left = 20, .top = 180, .width = 538, .height = 118, .lockRight = true,
                     .make = make<TWGroupBox>(),
                     .handlers = [](P& p, Control& c) { p.mGroupBox1 = &as<TWGroupBox>(c); }},
         .label = "Debugging Only Paths"},
        {.control = {.name = "debuggingPaths", .parent = "GroupBox1", .left = 32, .top = 206, .width = 513, .height = 80,
                     .lockRight = true,
                     .make = make<NSArrayStringListForAqua>(),
                     .handlers = [](P& p, Control& c) {
                         NSArrayStringListForAqua& list = as<NSArrayStringListForAqua>(c);
                         // Kept in the member because the event handlers attached below reach the
                         // list through mdebuggingPaths and not through an argument.
                         p.mdebuggingPaths = &list;
                         list.setAllowAutoHideScrollbars(true);
                         list.setTransparent(true);
                         // Filled with the first alternating colour, the
                         // system's scroller style, full-width rows.
                         list.setBackgroundStyle(1);
                         list.setScrollbarStyle(AppKit::NSScrollerStyleValue::system);
                         list.setRowStyle(0);
                         list.Open.attach([&p](kx::ui::Control&) { p.debuggingPaths_Open(); });
                         list.updated.attach([&p](NSArrayStringListForAqua&) { p.debuggingPaths_updated(); });
                         // Enter, exit and drop work together: the first may push a cursor, and
                         // either of the other two takes it off again.
                         list.DragEnter.attach([&p](kx::ui::Control&, kx::ui::DragItem& drag, int action) {
                             return p.debuggingPaths_DragEnter(drag, action);
                         });
                         list.DragExit.attach(
                             [&p](kx::ui::Control&, kx::ui::DragItem& drag, int action) { p.debuggingPaths_DragExit(drag, action); });
                         list.DropObject.attach([&p](kx::ui::Control&, kx::ui::DragItem& drag, int action) {
                             p.debuggingPaths_DropObject(drag, action);
                         });
                         list.DragRow.attach(
                             [&p](kx::ui::ListBox&, kx::ui::DragItem& drag, int row) { return p.debuggingPaths_DragRow(drag, row); });
                     }}},
        {.control = {.name = "addMenu", .left = 498, .top = 183, .width = 45, .height = 20,
                     .lockLeft = false, .lockTop = false, .lockRight = true, .lockBottom = true,
                     .make = make<kx::ui::PopupMenu>(),
                     .handlers = [](P& p, Control& c) {
                         p.maddMenu = &as<kx::ui::PopupMenu>(c);
                         // The order fixes the row numbers that addMenu_Change compares with
                         // AddRow: the empty text is row 0 and "Select file..." is row 1. A row
                         // put in between would shift the ones after it.
                         for (const char* row : {"", "Select file...", "Select folder...", "Manually Add"})
                             p.maddMenu->AddRow(QString::fromLatin1(row));
                         // Selecting row 0 before Change is attached keeps this from being taken
                         // for a choice.
                         p.maddMenu->setSelectedRowIndex(0);
                         p.maddMenu->Open.attach([&p](kx::ui::Control&) { p.addMenu_Open(); });
                         p.maddMenu->Change.attach([&p](kx::ui::Control&) { p.addMenu_Change(); });
                     }}},
    };
    pageRows::build(*this, "cGroupAppSandboxFiles", rows);
}

// Keeps the layout's numbering, 11 to 17, over an array that starts at 0: 14, the Music caption,
// is slot 3. Other numbers give null.
kx::ui::Label* cGroupAppSandboxFiles::tLabel(int index) const
{
    return index >= 11 && index <= 17 ? mtLabel[std::size_t(index - 11)] : nullptr;
}

// Searches the same table as labelIconSlot but answers an unknown number, such as 10, with null
// instead of an exception, so callers have to test the result.
iconWell* cGroupAppSandboxFiles::tlabelIcon(int index) const
{
    for (std::size_t slot = 0; slot < kIconMembers.size(); ++slot) {
        if (kIconMembers[slot] == index)
            return mtlabelIcon[slot];
    }
    return nullptr;
}

// Counts from 0 to 4 in the order of accessLevels(), so 2 gives the Movies control. Outside that
// range the result is null.
darkSegmentedControl* cGroupAppSandboxFiles::accessLevelControl(int index) const
{
    return index >= 0 && index < int(mlevels.size()) ? mlevels[std::size_t(index)] : nullptr;
}

iconWell* cGroupAppSandboxFiles::sectionIcon() const
{
    // The frame has existed since layOut ran in the constructor, so its pointer is used without a
    // test.
    return madeFrame()->sectionIcon();
}

kx::ui::Label* cGroupAppSandboxFiles::sectionTitle() const
{
    return madeFrame()->sectionTitle();
}

TWDisclosureTriangle* cGroupAppSandboxFiles::DisclosureTriangle1() const
{
    return madeFrame()->triangle();
}

// One handler serves all the label icons and tells them apart by index(). For a number that
// labelIconImage does not know, the well is given null.
void cGroupAppSandboxFiles::tlabelIcon_Open(iconWell& icon)
{
    icon.setNSImage(labelIconImage(icon.index()));
}

// Settles the two segments first and the document after, so the stored key follows from what the
// control finally shows. With nothing chosen, a click on Write lights Read too and stores the
// read-write key. A click on Read then turns Write off and keeps Read on, which leaves the
// read-only key. One more click on Read removes both.
void cGroupAppSandboxFiles::accessLevel_Action(darkSegmentedControl& control, int segment)
{
    // A change made while the page is being filled comes from the document, so it must not be
    // written back to it.
    if (updating)
        return;
    // "Write" means read and write: never shown without "Read".
    if (segment == 1 && control.selected(1))
        control.selected(0, true);
    else if (segment == 0 && control.selected(1)) {
        // Giving up Write goes back to Read, not to nothing. The click may just have turned Read
        // off, so the next line sets it again.
        control.selected(1, false);
        control.selected(0, true);
    }
    // Without a document this throws before a key is touched.
    const std::shared_ptr<kestrixDocument> document = documentOf(*this, "accessLevel_Action");
    const QString key0 = keyOf(control, 0);
    const QString key1 = keyOf(control, 1);
    // At most one key: the read-write key alone stands for both.
    if (control.selected(1)) {
        // One key goes in and the other goes out in the same branch, so a change of level does not
        // leave both behind.
        setTrue(*document, key1);
        document->entitlements()->remove(key0);
    } else if (control.selected(0)) {
        setTrue(*document, key0);
        document->entitlements()->remove(key1);
    } else {
        // Both are removed, since the document may have come with either one, or with both.
        document->entitlements()->remove(key0);
        document->entitlements()->remove(key1);
    }
}

// The segment number is not used: both keys are settled again from the current selection, so the
// result does not depend on which segment was clicked.
void cGroupAppSandboxFiles::bookmarksAccess_Action(int)
{
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> document = documentOf(*this, "bookmarksAccess_Action");
    // With App on and Doc off, the first pass stores the application key and the second removes
    // the document key.
    for (int segment = 0; segment < 2; ++segment) {
        const QString key = keyOf(*mbookmarksAccess, segment);
        if (mbookmarksAccess->selected(segment))
            setTrue(*document, key);
        else
            document->entitlements()->remove(key);
    }
}

void cGroupAppSandboxFiles::createExecutables_Action()
{
    if (updating)
        return;
    const std::shared_ptr<kestrixDocument> document = documentOf(*this, "createExecutables_Action");
    // The key comes from the tag set in Open, the same place Event_displayData takes it from, so
    // showing and storing use the same key.
    const QString key = mcreateExecutables->tag.toString();
    if (mcreateExecutables->value())
        setTrue(*document, key);
    else
        document->entitlements()->remove(key);
}

void cGroupAppSandboxFiles::Event_displayData(const std::shared_ptr<kestrixDocument>& document)
{
    // Checked at the top, so a null document leaves the controls as they were.
    if (!document)
        throw kx::NilObjectException(QStringLiteral("cGroupAppSandboxFiles.displayData: no document"));
    const std::shared_ptr<Foundation::NSMutableDictionary> entitlements = document->entitlements();
    for (darkSegmentedControl* control : mlevels) {
        // Read first because it decides both segments. If the read-write key is true both light
        // up, whatever the read-only key says; with the read-only key alone just Read does. A
        // document that holds both keys is therefore shown as read-write.
        const bool readWrite = readsTrue(entitlements->value(keyOf(*control, 1)));
        control->selected(0, readWrite || readsTrue(entitlements->value(keyOf(*control, 0))));
        control->selected(1, readWrite);
    }
    // The bookmark keys are read one by one, as neither implies the other.
    for (int segment = 0; segment < 2; ++segment)
        mbookmarksAccess->selected(segment, readsTrue(entitlements->value(keyOf(*mbookmarksAccess, segment))));

    // The list gets the debugging entitlements, not the dictionary read above, and reports its
    // edits through the updated event.
    mdebuggingPaths->setDictionary(document->entitlementsDebugging());

    // The raw object: only a number that is true ticks the box.
    kx::ns::Object* executables = entitlements->objectForKey(mcreateExecutables->tag.toString());
    // The null test comes before the class test, and the cast is made after both, since the entry
    // may be another kind of object: a stored string "YES" leaves the box clear.
    const auto* number = executables && executables->isKindOfClass(kx::ns::Class::NSNumber())
                             ? static_cast<const kx::ns::Number*>(executables)
                             : nullptr;
    mcreateExecutables->setValue(number && number->boolValue());

    // Comes last, so the base class runs when this page's own controls already show the document.
    controlsHolder::Event_displayData(document);
}

void cGroupAppSandboxFiles::Event_collapsedChanged(bool collapsed)
{
    // Called before visible(true) so that the body ends up visible whatever the base class did
    // with it.
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    mappSandbox->visible(true);
}

// ---- the debugging-only paths ----

void cGroupAppSandboxFiles::debuggingPaths_Open()
{
    // Cells of this type can be typed in, which an entry added empty from the menu depends on.
    mdebuggingPaths->setColumnTypeAt(0, kx::ui::ListBoxCellType::TextField);
    // Names the entry whose paths the list shows. The dictionary it belongs to arrives with each
    // document, in Event_displayData.
    mdebuggingPaths->setKey(QString::fromLatin1(kDebuggingPathsKey));
    mdebuggingPaths->displayName = QStringLiteral("Debugging Path");
    // Files and text are both announced because debuggingPaths_DropObject handles both: a file
    // gives its path, and text is split into pieces.
    mdebuggingPaths->AcceptFileDrop(QStringLiteral("????"));
    mdebuggingPaths->AcceptTextDrop();
}

// Throws like the other handlers when the page has no document, since there would be nothing to
// mark as changed.
void cGroupAppSandboxFiles::debuggingPaths_updated()
{
    // Changes inside the array pass no change hook of the dictionary.
    documentOf(*this, "debuggingPaths_updated")->markAsDirty(0);
}

// Pushes at most one cursor for each entry and counts it, so that leaving or dropping can take
// back exactly that one. Files come first: a drag that offers both a file and text shows the link
// cursor, in keeping with the drop, which prefers the file too.
bool cGroupAppSandboxFiles::debuggingPaths_DragEnter(kx::ui::DragItem& drag, int)
{
    if (drag.folderItemAvailable()) {
        TWDropRing::setCursorToDragLink();
        ++m_pushedCursors;
    } else if (drag.textAvailable()) {
        TWDropRing::setCursorToDragCopy();
        ++m_pushedCursors;
    }
    // The result is the same whatever the drag holds, since the method's work is the cursor.
    return false;
}

// Called on exit and on drop. The count makes a second call do nothing: entering raises it to 1,
// the drop brings it to 0, and an exit reported after that stops at the test.
void cGroupAppSandboxFiles::popPushedCursor()
{
    // Only what this list pushed: a drag that brought neither files nor text
    // pushed nothing, and the cursor on top belongs to someone else.
    if (m_pushedCursors <= 0)
        return;
    --m_pushedCursors;
    TWDropRing::clearCursor();
}

void cGroupAppSandboxFiles::debuggingPaths_DragExit(kx::ui::DragItem&, int)
{
    // A drag that leaves adds no entry, so the cursor is all there is to put back.
    popPushedCursor();
}

void cGroupAppSandboxFiles::debuggingPaths_DropObject(kx::ui::DragItem& drag, int)
{
    // Rows dragged out of this list come back as text and are added again.
    do {
        // The first item is current without a call to NextItem, which is why the loop asks for the
        // next one at its end. The file is tried before the text, so an item that offers both is
        // added once, as a path.
        const kx::FileItem file = drag.FolderItem();
        if (!file.isNull()) {
            mdebuggingPaths->addnewEntry(file.nativePath(), false);
        } else if (drag.textAvailable()) {
            // Dropped text may hold several entries, and each piece becomes a row of its own.
            for (const QString& line : stringListHandlers::dropPieces(drag.text()))
                mdebuggingPaths->addnewEntry(line, false);
        }
    } while (drag.NextItem());
    // Stands after the loop, because one cursor was pushed for the whole drag, however many items
    // it carries.
    popPushedCursor();
}

bool cGroupAppSandboxFiles::debuggingPaths_DragRow(kx::ui::DragItem& drag, int)
{
    // Gathers the selected rows, not the row the event names, so a selection of several travels as
    // one drag.
    QList<int> rows;
    for (int row = 0; row < mdebuggingPaths->rowCount(); ++row) {
        if (mdebuggingPaths->selected(row))
            rows << row;
    }
    // Carrying the rows as text lets them be dropped where text is taken, and it matches the text
    // branch of debuggingPaths_DropObject.
    drag.setText(mdebuggingPaths->joinedTexts(rows));
    // Has to be set before Drag(), so that the list is already recorded when the drag begins.
    Tarnkit::dragHelper = kx::ui::toVariant(*mdebuggingPaths);
    drag.Drag();
    // The drag was started by the call above, so it does not hang on the return value.
    return false;
}

void cGroupAppSandboxFiles::addMenu_Open()
{
    // In a pull-down menu the first row is the button's face and not a choice, which is why row 0
    // was added empty and gets the image below.
    maddMenu->setPullsDown(true);
    // If the image is not found the menu still works, and its face stays blank.
    if (kx::ns::Object* image = AppKit::NSImage_withName(QStringLiteral("NSAddTemplate"))) {
        kx::ns::sendMessage(image, "setTemplate:", {true});
        Tarnkit::rowNSImage(*maddMenu, 0, kx::ns::handleOf(image));
    }
    // On the line of the group's caption, at its right end.
    maddMenu->setTop(mGroupBox1->top());
}

// Turns the chosen row into its action. Row 0 is the menu's face and ends in the default branch,
// as would an index for no selection.
void cGroupAppSandboxFiles::addMenu_Change()
{
    switch (maddMenu->selectedRowIndex()) {
    case kSelectFile:
        selectFiles();
        break;
    case kSelectFolder:
        selectFolder();
        break;
    case kManuallyAdd:
        // Adds an empty entry to be filled in by hand. This is the one call that passes true;
        // paths that are already known pass false.
        mdebuggingPaths->addnewEntry(QString(), true);
        break;
    default:
        break;
    }
}

void cGroupAppSandboxFiles::selectFiles()
{
    kx::ui::OpenPanel panel;
    panel.message = QStringLiteral("Select a file to add the path to the debugging paths.");
    // Several files may be chosen at once, and the loop below gives each a row of its own.
    panel.allowsMultipleSelection = true;
    // The panel is tied to the menu's window when there is one; otherwise it runs with a null
    // parent.
    kx::ui::Window* window = maddMenu->trueWindow();
    const kx::ui::PanelResult chosen =
        kx::ui::Interaction::current()->runOpenPanel(panel, window ? window->widget() : nullptr);
    // Cancelling leaves the list as it was.
    if (chosen.response != kx::ui::ModalResponse::OK)
        return;
    for (const QString& path : chosen.paths)
        mdebuggingPaths->addnewEntry(path, false);
}

void cGroupAppSandboxFiles::selectFolder()
{
    kx::ui::OpenPanel panel;
    panel.message = QStringLiteral("Select a folder to add the path to the debugging paths.");
    // Files are ruled out and directories let in, which together turn the panel into one for
    // folders.
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    kx::ui::Window* window = maddMenu->trueWindow();
    const kx::ui::PanelResult chosen =
        kx::ui::Interaction::current()->runOpenPanel(panel, window ? window->widget() : nullptr);
    // The empty test protects first() below, which needs at least one path in the list.
    if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
        return;
    // Just the first path is used, and folderEntry closes it with a slash, so "/Users/Shared" is
    // added as "/Users/Shared/".
    mdebuggingPaths->addnewEntry(folderEntry(chosen.paths.first()), false);
}
