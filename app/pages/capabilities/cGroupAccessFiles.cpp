/*
 * Lays out one settings page from three constant tables and ties its fields and segments to
 * Info.plist keys. The constructor runs layOut, which turns the tables into rows for
 * pageRows::build; the rows' handlers set up the controls and attach the Open handlers, which
 * supply pictures, widths and tooltips later. The quarantine choice is bound for writing like the
 * texts, but a step after it reads the stored object again and decides which segment is shown.
 * Icon indexes have a gap, so icons are kept by slot and found through iconSlot.
 */
#include "app/pages/capabilities/cGroupAccessFiles.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/pageRows.h"

#include "app/controls/small/darkSegmentedControl.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Number.h"
#include "platform/ui/controls/Label.h"

#include <iterator>

using pageBinding::Blank;
using pageBinding::Rule;
using pageBinding::Target;

namespace {

// Used for the binding, the control's tag and the direct read in quarantineSegment, so the choice
// is written and shown from one key.
const QString kQuarantineKey = QStringLiteral("LSFileQuarantineEnabled");

// The texts are literals and outlive the page, so the field handlers in layOut can capture the
// bare pointers.
struct UsageRow {
    const char* name;
    const char* label;
    const char* key;
    const char* hint;
    int top;
};

// Desktop to System Admin, in fill and tab order.
const UsageRow kUsageRows[] = {
    {"desktopFolderUsage", "Desktop", "NSDesktopFolderUsageDescription", "Desktop folder usage (macOS 10.15+)", 56},
    {"documentsFolderUsage", "Documents", "NSDocumentsFolderUsageDescription", "Documents folder usage (macOS 10.15+)",
     81},
    {"downloadsFolderUsage", "Downloads", "NSDownloadsFolderUsageDescription", "Downloads folder usage (macOS 10.15+)",
     106},
    {"networkDisksUsage", "Network Disks", "NSNetworkVolumesUsageDescription", "Network Disks usage (macOS 10.15+)",
     131},
    {"removableDisksUsage", "Removables", "NSRemovableVolumesUsageDescription", "Removable Disks usage (macOS 10.15+)",
     156},
    {"NSSystemAdministrationUsageDescription", "System Admin", "NSSystemAdministrationUsageDescription",
     "System Admin usage (macOS 10.14+)", 181},
};

// The row icons' member indexes, tops and slots.
struct IconRow {
    int index;
    int top;
};
// Seven entries, as many as mtlabelIcon has places; layOut stores icons there by slot, so the
// array must grow with this table.
const IconRow kIconRows[] = {{0, 56}, {1, 81}, {2, 106}, {3, 130}, {4, 155}, {10, 181}, {11, 207}};

struct Segment {
    const char* caption;
    int width;
    const char* tooltip;
};
// The order carries the meaning: quarantineSegment returns 0, 1 or 2 as a position in this table,
// so moving an entry means changing that function too.
const Segment kSegments[] = {
    {"Sandbox Only", 112, "Files created by the App Sandbox version of this app will be Quarantined by the OS."},
    {"Always", 70, "Files created by this app will be Quarantined by the OS."},
    {"Never", 70, "The OS will not Quarantine files made by this application."},
};

// Turns an icon's member index into its place in mtlabelIcon: 4 gives 4, 10 gives 5 and 11 gives
// 6, while an index in the gap, such as 7, gives -1.
int iconSlot(int index)
{
    for (std::size_t slot = 0; slot < std::size(kIconRows); ++slot) {
        if (kIconRows[slot].index == index)
            return int(slot);
    }
    return -1;
}

// The segment for the raw stored object: a number true "Always", a number
// false "Never", anything else (absent included) "Sandbox Only".
int quarantineSegment(kestrixDocument& document)
{
    kx::ns::Object* object = document.infoPlist()->objectForKey(kQuarantineKey);
    // The kind is tested before the cast below, which is valid only for a number object.
    if (!object || !object->isKindOfClass(kx::ns::Class::NSNumber()))
        return 0;
    return static_cast<kx::ns::Number*>(object)->boolValue() ? 1 : 2;
}

} // namespace

cGroupAccessFiles::cGroupAccessFiles()
{
    layOut();
}

void cGroupAccessFiles::layOut()
{
    // The label shows the doubled ampersand as one.
    pageFrame& made = makeFrame({.title = QStringLiteral("Files && Folders"),
                                 .icon = [] { return AppKit::NSImage_withName(QStringLiteral("NSImageNameFolder")); },
                                 .identifier = QStringLiteral("fileAccessUsage"), .width = 578, .height = 243});
    made.sectionTitle()->setWidth(186);
    mgroupGeneral = made.body();
    // The rows name this text as their parent, so the body has it before they are built.
    mgroupGeneral->setName(QStringLiteral("groupGeneral"));

    using P = cGroupAccessFiles;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Page coordinates, inside the box.
    pageRows::Rows<P> rows;
    // Each usage row: its label, then its field.
    for (std::size_t row = 0; row < std::size(kUsageRows); ++row) {
        // Row 2 puts its label at top 106 and its field at 105, bound to
        // NSDownloadsFolderUsageDescription with the handler name downloadsFolderUsage_TextChange.
        // The row number is also the place in musage, so the table has to keep kUsageFields
        // entries.
        const UsageRow& r = kUsageRows[row];
        rows.push_back(pageRows::control({.name = "tLabel", .index = int(row), .parent = "groupGeneral", .left = 52,
                                          .top = r.top, .width = 110, .height = 20},
                                         &P::mtLabel, row, r.label));
        rows.push_back(pageRows::control({.name = r.name, .parent = "groupGeneral", .left = 154, .top = r.top - 1,
                                          .width = 392, .height = 22, .lockRight = true,
                                          .handlers = [key = r.key, hint = r.hint](P&, Control& c) {
                                              auto& field = as<textFieldWithTag>(c);
                                              field.tag = QString::fromLatin1(key);
                                              field.setHint(QString::fromUtf8(hint));
                                              field.setAllowSpellChecking(true);
                                          }},
                                         &P::musage, row)
                           .bound({.target = Target::infoPlist(QString::fromLatin1(r.key)), .rule = Rule::text(Blank::Removes),
                                   .handler = QString::fromLatin1(r.name) + QStringLiteral("_TextChange")}));
    }
    // The seventh label follows the six usage labels: index 6 is the last place in mtLabel.
    rows.push_back(pageRows::control({.name = "tLabel", .index = 6, .parent = "groupGeneral", .left = 52, .top = 206,
                                      .width = 101, .height = 20},
                                     &P::mtLabel, 6, "Quarantine files"));
    for (std::size_t slot = 0; slot < std::size(kIconRows); ++slot) {
        // This row names no page member, so its handler has to store the icon itself: index and
        // slot part ways after 4.
        rows.push_back({.control = {.name = "tlabelIcon", .index = kIconRows[slot].index, .parent = "groupGeneral",
                                    .left = 32, .top = kIconRows[slot].top, .width = 16, .height = 20,
                                    .make = make<iconWell>(),
                                    .handlers = [slot](P& p, Control& c) {
                                        auto& icon = as<iconWell>(c);
                                        // The page is held by reference and the call goes to a
                                        // virtual method, so a derived page can supply other
                                        // pictures.
                                        icon.Open.attach([&p](iconWell& opened) { p.tlabelIcon_Open(opened); });
                                        // Stored by slot, because the indexes 10 and 11 would lie
                                        // past the end of the seven places.
                                        p.mtlabelIcon[slot] = &icon;
                                    }}});
    }
    // Auto, On, Off as the three segments; only a click writes (the control
    // raises nothing when a fill selects).
    rows.push_back(pageRows::control({.name = "LSFileQuarantineEnabled", .parent = "groupGeneral", .left = 154, .top = 206,
                                      .width = 252, .height = 24,
                                      .handlers = [](P& p, Control&) {
                                          // The handler goes through the member instead of its
                                          // argument, so the member must already point at the new
                                          // control when this runs.
                                          darkSegmentedControl& segments = *p.mLSFileQuarantineEnabled;
                                          segments.setSelectionStyle(kx::ui::SegmentedControl::Single);
                                          segments.controlTag = kQuarantineKey;
                                          for (const Segment& segment : kSegments)
                                              segments.AddSegment(QString::fromLatin1(segment.caption));
                                          segments.SizeToFit();
                                          // No segment is chosen until a document is shown.
                                          segments.setSelectedSegmentIndex(-1);
                                          segments.Open.attach(
                                              [&p](darkSegmentedControl&) { p.LSFileQuarantineEnabled_Open(); });
                                      }},
                                     &P::mLSFileQuarantineEnabled)
                       .bound({.target = Target::infoPlist(kQuarantineKey), .rule = Rule::threeState(),
                               .handler = QStringLiteral("LSFileQuarantineEnabled_Action")}));
    // The stored object decides by its kind: only a number is a choice (the
    // row above would read the text "YES" as a Boolean).
    rows.push_back({.step = [this](kestrixDocument& document) {
        // Has to come after the bound row, since the selection set last is the one that stays; a
        // stored text ends at segment 0 here.
        mLSFileQuarantineEnabled->setSelectedSegmentIndex(quarantineSegment(document));
    }});
    pageRows::build(*this, "cGroupAccessFiles", rows);
}

kx::ui::Label* cGroupAccessFiles::tLabel(int index) const
{
    // The sign is tested before the conversion to an unsigned type, where -1 would become a huge
    // index.
    return index >= 0 && index < int(mtLabel.size()) ? mtLabel[std::size_t(index)] : nullptr;
}

textFieldWithTag* cGroupAccessFiles::usageField(int index) const
{
    return index >= 0 && index < kUsageFields ? musage[std::size_t(index)] : nullptr;
}

iconWell* cGroupAccessFiles::tlabelIcon(int index) const
{
    const int slot = iconSlot(index);
    // Index 11 reads slot 6; index 5 has no slot and gives null.
    return slot < 0 ? nullptr : mtlabelIcon[std::size_t(slot)];
}

void cGroupAccessFiles::tlabelIcon_Open(iconWell& icon)
{
    // A picture the system cannot supply leaves the icon empty.
    kx::ns::Object* image = nullptr;
    // Goes by the control's index, not its slot, so the cases are the index values of kIconRows;
    // an index added there without a case here gets an empty icon.
    switch (icon.index()) {
    case 0:
        image = generalFrames::coreTypesImage(QStringLiteral("DesktopFolderIcon"));
        break;
    case 1:
        image = generalFrames::coreTypesImage(QStringLiteral("DocumentsFolderIcon"));
        break;
    case 2:
        image = generalFrames::coreTypesImage(QStringLiteral("DownloadsFolder"));
        break;
    case 3:
        image = AppKit::NSImage_withClassicIcon(QStringLiteral("srvr"));
        break;
    case 4:
        image = AppKit::NSImage_withClassicIcon(QStringLiteral("rmov"));
        break;
    case 10:
        image = AppKit::NSImageForBundleIdentifier(QStringLiteral("com.apple.terminal"));
        break;
    case 11:
        image = AppKit::NSImage_withName(QStringLiteral("GateKeeper"));
        break;
    default:
        break;
    }
    icon.setNSImage(image);
}

void cGroupAccessFiles::LSFileQuarantineEnabled_Open()
{
    // Small, with the small system font.
    Tarnkit::controlSize(*mLSFileQuarantineEnabled, 1);
    // Grows 112, 182, 252 as the segments are set, so a changed width in kSegments carries through
    // to the control.
    int width = 0;
    for (int index = 0; index < int(std::size(kSegments)); ++index) {
        mLSFileQuarantineEnabled->setSegmentWidth(index, kSegments[index].width);
        mLSFileQuarantineEnabled->helpTag(index, QString::fromLatin1(kSegments[index].tooltip));
        width += kSegments[index].width;
    }
    // The layout's 252: the fitted size of the layout was for the regular
    // font, and the control does not follow its segments' widths itself.
    mLSFileQuarantineEnabled->setWidth(width);
}

void cGroupAccessFiles::Event_pageOpen()
{
    identifier = QStringLiteral("fileAccessUsage");
}

void cGroupAccessFiles::Event_collapsedChanged(bool collapsed)
{
    // The base goes first, so the body ends up visible whatever the base did to it, for both
    // values of collapsed.
    controlsHolder::Event_collapsedChanged(collapsed);
    // Only the height changes: the collapsed row clips the body.
    mgroupGeneral->visible(true);
}
