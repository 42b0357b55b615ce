/*
 * Builds the page of a document window that decides how a wrapped application is packed: package
 * name, destination, formats and disk image builder. layOut describes the controls as a table of
 * rows, many of them binding a control to a document key through a Target and a Rule, while the
 * format boxes and path fields have handlers of their own. The shared flag updating separates
 * filling from clicking: while it is set, a format box adjusts its dependent controls and writes
 * nothing. A click is stored in the document's packing first, and then the example name, enabled
 * states and warning marks are worked out again. Notifications about the channel, source file or
 * architecture rerun the example and the availability of the options.
 */
#include "app/pages/packing/cGroupPackingFormats_45.h"

#include "app/pages/base/destinationChooser.h"
#include "app/pages/base/dynamicTextTooltip.h"
#include "app/pages/base/identityRowSlot.h"
#include "app/pages/base/pageRows.h"

#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/FileTypes1.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/NSAppleScript.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdPacking.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/signing/DocumentSigningAdapter.h"

#include "platform/core/FileItem.h"
#include "platform/core/MessageDialog.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/DropDMGScripting.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/Workspace.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/windows/Window.h"

#include <QDir>

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

using pageBinding::Rule;
using pageBinding::Target;
namespace keys = DocumentSettingsKeys;

namespace {


// The name-cleaning mask's bits.
constexpr quint64 kWebsafe = 1;
// Shares one stored integer with the websafe bit and the case bits 4, 8, 16 and 32 used by
// namingCase. A value of 7 therefore means websafe, non-ASCII ticked and UPPERCASE.
constexpr quint64 kNonAscii = 2;

// The format bits of a channel's set.
constexpr quint64 kFormatZip = 1;
// The zip and installer bits are also the masks of the stored splitting formats, so renumbering
// them would change what existing documents mean.
constexpr quint64 kInstaller = 2;
// Has no split-per-architecture box, unlike the two bits before it. formatBox, formatAction and
// formatShown reach the disk image through their final else, not by testing this value.
constexpr quint64 kDiskImage = 4;

// The App Store channel's bit: its installer identity is the store's.
constexpr quint64 kAppStoreChannel = 2;

const QString kTemplateType = QStringLiteral("com.araelium.dmgcanvas.diskimagetemplate");
const QString kUpdateLocation = QStringLiteral("cGroupPackingFormats_45.DropDMGConfigurationsUpdateList.Action");
const QString kUpdateError = QStringLiteral("There was an error tryign to communicate with DropDMG");
const QString kPrivacyAutomation = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");

// The identifier of DMG Canvas templates, from the file types when they are
// registered.
QString templateIdentifier()
{
    const FileTypes1::FileType* type = FileTypes1::DMGCanvasTemplate();
    // The lookup may give null, in which case the constant stands in, so callers get an identifier
    // to compare with either way.
    return type ? type->UTI : kTemplateType;
}

// Shared by dragging and dropping over the template field, so the cursor shown and the drop
// accepted follow one test. The null test comes first, so existence and type are asked of a real
// item only. Conformance is tested rather than equality, so a type derived from the template type
// passes too.
bool isTemplate(const kx::FileItem& item)
{
    return !item.isNull() && item.exists() && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {templateIdentifier()});
}

// The page's handlers of a path field.
struct FormatsPathHandlers {
    // Pointers to members carry no page, so a set of them can be written inside the row table. The
    // page is supplied when the handler that pathCalls returns is run on the finished control.
    void (cGroupPackingFormats_45::*choose)();
    bool (cGroupPackingFormats_45::*dragEnter)(kx::ui::DragItem& item, int action);
    void (cGroupPackingFormats_45::*drop)(kx::ui::DragItem& item, int action);
    void (cGroupPackingFormats_45::*open)();
};

// What a path field's chooser, drags, drops and opening call.
kx::ui::table::Row<cGroupPackingFormats_45>::Handlers pathCalls(const FormatsPathHandlers& calls)
{
    // The set is copied into this lambda and again into each one attached below, because the
    // argument is a temporary that is gone when an event arrives. The page is held by reference,
    // so it must outlive the events of the field.
    return [calls](cGroupPackingFormats_45& p, kx::ui::Control& c) {
        auto& field = kx::ui::table::as<pathField>(c);
        field.selectPath.attach([&p, calls](pathField&) { (p.*calls.choose)(); });
        field.dragEnter.attach(
            [&p, calls](pathField&, kx::ui::DragItem& item, int action) { return (p.*calls.dragEnter)(item, action); });
        field.dropObject.attach([&p, calls](pathField&, kx::ui::DragItem& item, int action) { (p.*calls.drop)(item, action); });
        field.Open.attach([&p, calls](kx::ui::Control&) { (p.*calls.open)(); });
    };
}

// A format's icon, in the blank start of its box's caption.
void iconOpen(cGroupPackingFormats_45& p, kx::ui::Control& c)
{
    // All five icons use this one handler. The well itself is passed on because tlabelIcon_Open
    // tells them apart by their index.
    kx::ui::table::as<iconWell>(c).Open.attach([&p](iconWell& opened) { p.tlabelIcon_Open(opened); });
}

// The first of a pair of radio buttons starts chosen.
void chosenFirst(cGroupPackingFormats_45&, kx::ui::Control& c)
{
    // Used for "Same as application" and for DMG Canvas, so each pair already has an answer on a
    // page that no document has filled.
    kx::ui::table::as<kx::ui::RadioButton>(c).setValue(true);
}

} // namespace

cGroupPackingFormats_45::cGroupPackingFormats_45()
{
    layOut();
    // Must follow layOut: it hands over mreqIcon and mDMGTemplate by value, and those pointers are
    // set when the rows are built.
    requireMarks();
}

namespace {

// The page fills in another order than its rows are made: the
// destination first, the builders' options after the channel's
// availability.
enum Fill : int {
    // The order of these names is the order of filling. AvailabilityFill stands before
    // GeneratorFill because showing the builder ends in a check of the warning marks, and that
    // check reads whether the disk image box is ticked. A new step belongs after whatever it
    // reads.
    DestinationFill, DestinationPathFill, NameFill, SafeCharFill, NonAsciiFill, WebsafeFill, AutoPackFill, CaseFill,
    ZipSplittingFill, InstallerSplittingFill, AvailabilityFill, GeneratorFill, TemplateFill, ConfigurationFill,
    ForceApplicationFill, ExampleFill,
};

} // namespace

// Collects the rows in four parts: naming, the formats from formatRows, the optional certificate
// row, and then the example, destination and header controls with the plain fill steps. Within the
// list a container such as DMGOptions or destintionPickerGroup stands before the rows that name it
// as parent; keep that order when adding rows.
void cGroupPackingFormats_45::layOut()
{
    pageFrame& made = makeFrame({.title = QStringLiteral("Packing"), .icon = {},
                                 .identifier = QStringLiteral("cGroupPackingFormats"), .width = 578, .height = 380,
                                 .startCollapsed = false});
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    msectionIcon->Open.attach([this](iconWell&) { sectionIcon_Open(); });
    mnaming = made.body();
    // The rows below refer to the frame's body by this text in their parent entries, so the two
    // must stay the same.
    mnaming->setName(QStringLiteral("naming"));

    using P = cGroupPackingFormats_45;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Handed to the naming rows as their step after writing. updateExample reads the document and
    // not the controls, so it has to run once the new value is stored.
    const auto example = [this] { updateExample(); };
    // One integer behind three controls: the websafe box, the non-ASCII box and the case menu.
    // Each rule changes its own bits, so going from UPPERCASE to lowercase with websafe on turns 5
    // (1 + 4) into 9 (1 + 8).
    const Target mask = Target::of(keys::Packing::kNameCleaning);
    // The destination: bit 1 of the options chooses the folder; the other
    // bits are carried over.
    const Target destination = Target::accessor(
        keys::Packing::kDestinationOptions.key + QStringLiteral(" bit 1"),
        [](kestrixDocument& document) {
            // Gives the row value the selectors expect from Rule::rowValues({0, 1}). Options of 5
            // read as 1, the specific location, and options of 4 read as 0, the application's own
            // folder.
            return kx::Variant(Tarnkit::hasBitSet(quint64(document.packing()->destinationOptions()), 1) ? 1 : 0);
        },
        [](kestrixDocument& document, const kx::Variant& value) {
            const auto packing = document.packing();
            packing->setDestinationOptions(qint64(Tarnkit::setBit(quint64(packing->destinationOptions()), 1, !value.isNil())));
        });
    // Controls lie in the page's coordinates, inside the box: a caption of
    // the set is right aligned left of its controls; the format boxes are
    // handled by hand (see the header); a split-per-architecture box gets its
    // state with the channel's options; the builders' options lie on pages of
    // their panel: DMG Canvas's template (1) and DropDMG's configuration (2).
    pageRows::Rows<P> rows = {
        pageRows::caption({.name = "tLabel", .index = 2, .parent = "naming", .left = 30, .top = 62, .width = 88,
                           .height = 20},
                          "Name", &P::mtLabel, 2),
        pageRows::field({.name = "packageName", .parent = "naming", .left = 126, .top = 60, .width = 412, .height = 22,
                         .lockRight = true,
                         .handlers = [](P& p, Control&) {
                             p.mpackageName->MouseEnter.attach([&p](Control&) { p.packageName_MouseEnter(); });
                         }},
                        &P::mpackageName, "Leave blank to just use Bundle Name")
            .bound({.target = Target::of(keys::Packing::kPackageName), .rule = Rule::text(),
                    .handler = QStringLiteral("packageName_TextChange"), .afterWrite = example},
                   NameFill),
        // Cleaning off: its options cannot be changed, and their bits stay.
        pageRows::checkBox({.name = "namingMakeWebsafe", .parent = "naming", .left = 126, .top = 89, .width = 112,
                            .height = 20},
                           &P::mnamingMakeWebsafe, "Make websafe")
            .bound({.target = mask, .rule = Rule::bits(kWebsafe), .handler = QStringLiteral("namingMakeWebsafe_Action"),
                    .shown =
                        [this] {
                            // Taken from the box and not from the document, so the same lines
                            // serve both a fill and a click.
                            const bool on = mnamingMakeWebsafe->value();
                            mnamingSafeChar->setEnabled(on);
                            mnamingAllowNonAscii->setEnabled(on);
                            mnamingCase->setEnabled(on);
                        },
                    .afterWrite = example},
                   WebsafeFill),
        pageRows::field({.name = "namingSafeChar", .parent = "naming", .left = 240, .top = 88, .width = 30, .height = 22,
                         .handlers = [](P& p, Control&) {
                             p.mnamingSafeChar->setTextAlign(kx::ui::TextAlign::Center);
                             p.mnamingSafeChar->setText(QStringLiteral("_"));
                         }},
                        &P::mnamingSafeChar)
            .bound({.target = Target::of(keys::Packing::kNameCleaningReplacementChar), .rule = Rule::text(),
                    .handler = QStringLiteral("namingSafeChar_TextChange"), .afterWrite = example},
                   SafeCharFill),
        pageRows::checkBox({.name = "namingAllowNonAscii", .parent = "naming", .left = 280, .top = 89, .width = 118,
                            .height = 20},
                           &P::mnamingAllowNonAscii, "Inc. Non-ASCII")
            .bound({.target = mask, .rule = Rule::bits(kNonAscii), .handler = QStringLiteral("namingAllowNonAscii_Action"),
                    .afterWrite = example},
                   NonAsciiFill),
        // Row 1 is the separator; "Same case" clears all four case bits.
        pageRows::popup({.name = "namingCase", .parent = "naming", .left = 404, .top = 87, .width = 134, .height = 24,
                         .handlers = [](P& p, Control&) {
                             // The position of a row picks its value in the exclusiveBits list
                             // below: row 2, UPPERCASE, is 4 and row 5, camelCase, is 32. Adding
                             // or moving a row needs the same change in that list, where the
                             // separator also takes a place.
                             for (const char* row : {"Same case", "-", "UPPERCASE", "lowercase", "Titlecase", "camelCase"})
                                 p.mnamingCase->AddRow(QString::fromLatin1(row));
                             p.mnamingCase->setSelectedRowIndex(0);
                         }},
                        &P::mnamingCase)
            .bound({.target = mask, .rule = Rule::exclusiveBits({0, 0, 4, 8, 16, 32}),
                    .handler = QStringLiteral("namingCase_Change"), .afterWrite = example},
                   CaseFill),
    };
    pageRows::Rows<P> formats = formatRows();
    // The rows are moved, not copied, so formats must not be used after this line.
    rows.insert(rows.end(), std::make_move_iterator(formats.begin()), std::make_move_iterator(formats.end()));
    // The header's certificate row, when the program has filled its slot.
    if (identityRowSlot::installed())
        rows.push_back({.control = {.name = "installerCert", .parent = "naming", .left = 240, .top = 234, .width = 298,
                                    .height = 24, .lockRight = true,
                                    .make =
                                        [] {
                                            // Reached only when the slot is installed. Otherwise
                                            // the row is left out, minstallerCert gets no control,
                                            // and updateIdentityInfo returns at its first test.
                                            return identityRowSlot::make({.defaultLabel = QStringLiteral(
                                                                              "Installer signing identity"),
                                                                          .showFullnames = true, .shrinkStatus = false,
                                                                          .selected = false, .nameFirst = true});
                                        },
                                    .handlers = [](P& p, Control& c) { p.minstallerCert = &c; }}});
    // In both radio pairs, here and in formatRows, the binding for the whole set hangs on the
    // button listed second. That one entry serves both buttons, so the other carries none.
    rows.insert(
        rows.end(),
        {{.control = {.name = "exampleName", .parent = "naming", .left = 240, .top = 187, .width = 298, .height = 20,
                      .lockRight = true,
                      .make = make<kx::ui::Label>(),
                      .handlers = [](P& p, Control& c) { p.mexampleName = &as<kx::ui::Label>(c); }},
          .label = "Untitled"},
         {.control = {.name = "destintionPickerGroup", .parent = "naming", .left = 126, .top = 120, .width = 412,
                      .height = 26,
                      .make = make<kx::ui::Canvas>(),
                      .handlers = [](P& p, Control& c) { p.mdestintionPickerGroup = &as<kx::ui::Canvas>(c); }}},
         pageRows::radio({.name = "destinationSelector", .index = 1, .parent = "destintionPickerGroup", .left = 300,
                          .top = 123, .width = 170, .height = 20},
                         &P::mdestinationSelector, 1, "Specific Location"),
         pageRows::radio({.name = "destinationSelector", .index = 0, .parent = "destintionPickerGroup", .left = 130,
                          .top = 123, .width = 170, .height = 20, .handlers = chosenFirst},
                         &P::mdestinationSelector, 0, "Same as application")
             .boundSet({.target = destination, .rule = Rule::rowValues({0, 1}),
                        .handler = QStringLiteral("destinationSelector_Action"),
                        .shown = [this] { mdestinationPath->setEnabled(mdestinationSelector[1]->value()); }},
                       DestinationFill),
         // Stored inverted: a document without the key packs automatically.
         pageRows::checkBox({.name = "autoPack", .left = 468, .top = 22, .width = 90, .height = 20, .lockLeft = false,
                             .lockRight = true,
                             .handlers = [](P& p, Control&) {
                                 // This box names no parent among the rows because it is handed to
                                 // the frame as a header control instead of lying in the naming
                                 // box.
                                 p.madeFrame()->addHeaderControl(p.mautoPack, pageFrame::HeaderLook::Hidden);
                             }},
                            &P::mautoPack, "Auto-Pack", "When selected, packing automatically occurs after wrapping.")
             .bound({.target = Target::of(keys::Packing::kAutoPackDisabled), .rule = Rule::allBits(true),
                     .handler = QStringLiteral("autoPack_Action")},
                    AutoPackFill),
         pageRows::step<P>([this](kestrixDocument&) { updateOptionAvailability(); }, AvailabilityFill),
         pageRows::step<P>([this](kestrixDocument& document) { mDMGTemplate->nativePath(document.packing()->DMGCanvasTemplate()); },
                           TemplateFill),
         pageRows::step<P>([this](kestrixDocument&) { updateExample(); }, ExampleFill)});
    // Up to here the rows are only descriptions. Building makes the controls and sets members such
    // as mformatDMG, which the lambdas stored above and in formatRows read when they run.
    pageRows::build(*this, "cGroupPackingFormats_45", rows);
}

// The formats, their icons and the DMG builders with their options, the
// split-per-architecture boxes and the destination's caption and field.
pageRows::Rows<cGroupPackingFormats_45> cGroupPackingFormats_45::formatRows()
{
    using P = cGroupPackingFormats_45;
    using kx::ui::Control;
    // Given to the configuration field as its displaying step, so the mark beside it is judged
    // again when the text changes.
    const auto recheck = [this] { updateRequiredFields(true); };
    // Both split-per-architecture boxes work on this one integer, each on its own bit: 1 splits
    // zip files, 2 splits installers and 3 splits both.
    const Target splitting = Target::of(keys::Packing::kUniversalBinarySplittingFormats);
    return {
        pageRows::checkBox({.name = "formatDMG", .parent = "naming", .left = 126, .top = 286, .width = 110, .height = 20,
                            .handlers = [](P& p, Control&) { p.mformatDMG->Action.attach([&p](Control&) { p.formatDMG_Action(); }); }},
                           &P::mformatDMG, "      DMG File"),
        pageRows::checkBox({.name = "formatPKG", .parent = "naming", .left = 126, .top = 236, .width = 110, .height = 20,
                            .handlers = [](P& p, Control&) { p.mformatPKG->Action.attach([&p](Control&) { p.formatPKG_Action(); }); }},
                           &P::mformatPKG, "      Installer"),
        pageRows::icon({.name = "tlabelIcon", .index = 1, .parent = "naming", .left = 145, .top = 236, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 1),
        pageRows::checkBox({.name = "formatZip", .parent = "naming", .left = 126, .top = 186, .width = 110, .height = 20,
                            .handlers = [](P& p, Control&) { p.mformatZip->Action.attach([&p](Control&) { p.formatZip_Action(); }); }},
                           &P::mformatZip, "      Zip File"),
        pageRows::icon({.name = "tlabelIcon", .index = 0, .parent = "naming", .left = 145, .top = 186, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 0),
        pageRows::icon({.name = "tlabelIcon", .index = 2, .parent = "naming", .left = 145, .top = 286, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 2),
        pageRows::radio({.name = "DMGGenerator", .index = 0, .parent = "naming", .left = 240, .top = 286, .width = 130,
                         .height = 20, .enabled = false, .handlers = chosenFirst},
                        &P::mDMGGenerator, 0, "      DMG Canvas"),
        pageRows::radio({.name = "DMGGenerator", .index = 1, .parent = "naming", .left = 380, .top = 286, .width = 130,
                         .height = 20, .enabled = false},
                        &P::mDMGGenerator, 1, "      DropDMG")
            .boundSet({.target = Target::of(keys::Packing::kDMGGenerator), .rule = Rule::rowValues({0, 1}),
                       .handler = QStringLiteral("DMGGenerator_Action"), .shown = [this] {
              // A stored builder the page does not know selects no button
              // and leaves the options where they are.
              if (updating && scriptEditor()) {
                  // The document is asked only while the page is being filled. After a click the
                  // chosen button itself names the builder, so this test is passed over.
                  const auto owner = document();
                  const qint64 stored = owner && owner->packing() ? owner->packing()->DMGGenerator() : 0;
                  if (stored != kxdPacking::DMGCanvas && stored != kxdPacking::DropDMG)
                      return;
              }
              // The page of the options panel is the button's index plus one, since page 0 carries
              // no controls. DMG Canvas, button 0, shows page 1, and DropDMG, button 1, shows page
              // 2.
              if (mDMGGenerator[0]->value())
                  mDMGOptions->setValue(1);
              else if (mDMGGenerator[1]->value())
                  mDMGOptions->setValue(2);
              // Both marks depend on the chosen builder: templateProblem has nothing to say under
              // DropDMG, and configurationMissing is false under DMG Canvas. Without this call a
              // mark would still reflect the builder chosen before.
              updateRequiredFields(true);
          }},
                      GeneratorFill),
        pageRows::icon({.name = "tlabelIcon", .index = 3, .parent = "naming", .left = 259, .top = 286, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 3),
        pageRows::icon({.name = "tlabelIcon", .index = 4, .parent = "naming", .left = 399, .top = 286, .width = 16,
                        .height = 20, .handlers = iconOpen},
                       &P::mtlabelIcon, 4),
        pageRows::control({.name = "DMGOptions", .parent = "naming", .left = 126, .top = 310, .width = 412, .height = 64,
                           .lockRight = true,
                           .handlers = [](P& p, Control&) {
                               // Makes pages 0, 1 and 2. The rows below are placed on pages 1 and
                               // 2 by number, so the pages must keep this count and order.
                               for (int page = 0; page < 3; ++page)
                                   p.mDMGOptions->Append();
                               // Page 0 holds no rows, so the panel starts blank until the
                               // generator's displaying step picks a page.
                               p.mDMGOptions->setValue(0);
                           }},
                          &P::mDMGOptions),
        pageRows::path({.name = "DMGTemplate", .parent = "DMGOptions", .page = 1, .left = 220, .top = 312, .width = 290,
                        .height = 24,
                        .handlers = [](P& p, Control& c) {
                            // pathCalls returns a handler, which is run here at once on this
                            // control. The destination field can use that handler directly, but
                            // this one also needs pathChanged attached.
                            pathCalls({&P::DMGTemplate_selectPath, &P::DMGTemplate_dragEnter, &P::DMGTemplate_dropObject,
                                       &P::DMGTemplate_Open})(p, c);
                            // The template row has no binding. The TemplateFill step in layOut
                            // puts the stored path into the field, and this event is the way back
                            // into the document.
                            p.mDMGTemplate->pathChanged.attach([&p](pathField&) { p.DMGTemplate_pathChanged(); });
                        }},
                       &P::mDMGTemplate, "Path to DMG Canvas template. Do not leave blank."),
        pageRows::caption({.name = "tLabel", .index = 7, .parent = "DMGOptions", .page = 1, .left = 126, .top = 314,
                           .width = 88, .height = 20},
                          "Template file", &P::mtLabel, 7),
        pageRows::control({.name = "DropDMGConfigurationsUpdateList", .parent = "DMGOptions", .page = 2, .left = 446,
                           .top = 315, .width = 60, .height = 18,
                           .handlers = [](P& p, Control&) {
                               p.mDropDMGConfigurationsUpdateList->Action.attach(
                                   [&p](Control&) { p.DropDMGConfigurationsUpdateList_Action(); });
                           }},
                          &P::mDropDMGConfigurationsUpdateList, "Update"),
        pageRows::caption({.name = "tLabel", .index = 8, .parent = "DMGOptions", .page = 2, .left = 126, .top = 314,
                           .width = 88, .height = 20},
                          "Configuration", &P::mtLabel, 8),
        pageRows::mark({.name = "reqIcon", .index = 0, .parent = "DMGOptions", .page = 1, .left = 516, .top = 316,
                        .width = 16, .height = 16},
                       &P::mreqIcon, 0, "Must be a valid path, use the \"Choose\" button to select a path."),
        pageRows::control({.name = "DropDMGConfiguration", .parent = "DMGOptions", .page = 2, .left = 220, .top = 312,
                           .width = 220, .height = 24,
                           .handlers = [](P& p, Control&) {
                               p.mDropDMGConfiguration->Open.attach([&p](Control&) { p.DropDMGConfiguration_Open(); });
                           }},
                          &P::mDropDMGConfiguration)
            .bound({.target = Target::of(keys::Packing::kDROPDMGConfiguration), .rule = Rule::text(),
                    .handler = QStringLiteral("DropDMGConfiguration_TextChanged"), .shown = recheck},
                   ConfigurationFill),
        pageRows::mark({.name = "reqIcon", .index = 1, .parent = "DMGOptions", .page = 2, .left = 516, .top = 316,
                        .width = 16, .height = 16},
                       &P::mreqIcon, 1, "Must be a valid configuration, please click on \"Update\" to refresh the list."),
        // Ticked while bit 1 is clear: by default DMG Canvas gets the wrapped app.
        pageRows::checkBox({.name = "DMGCanvasForceApplication", .parent = "DMGOptions", .page = 1, .left = 220,
                            .top = 342, .width = 300, .height = 20},
                           &P::mDMGCanvasForceApplication, "Force DMG Canvas to use wrapped app")
            .bound({.target = Target::of(keys::Packing::kDMGCanvasOptions), .rule = Rule::allBits(true),
                    .handler = QStringLiteral("DMGCanvasForceApplication_Action")},
                   ForceApplicationFill),
        pageRows::checkBox({.name = "ubsplitting", .index = 0, .parent = "naming", .left = 145, .top = 208, .width = 380,
                            .height = 20, .enabled = false},
                           &P::mubsplitting, 0, "Create separate Zip files for each architecture")
            .bound({.target = splitting, .rule = Rule::bits(kFormatZip), .handler = QStringLiteral("ubsplitting_Action(0)")},
                   ZipSplittingFill),
        pageRows::checkBox({.name = "ubsplitting", .index = 1, .parent = "naming", .left = 145, .top = 258, .width = 380,
                            .height = 20, .enabled = false},
                           &P::mubsplitting, 1, "Create separate PKG files for each architecture")
            .bound({.target = splitting, .rule = Rule::bits(kInstaller), .handler = QStringLiteral("ubsplitting_Action(1)")},
                   InstallerSplittingFill),
        pageRows::caption({.name = "tLabel", .index = 9, .parent = "naming", .left = 30, .top = 124, .width = 88,
                           .height = 20},
                          "Destination", &P::mtLabel, 9),
        pageRows::path({.name = "destinationPath", .parent = "naming", .left = 126, .top = 150, .width = 412, .height = 24,
                        .lockRight = true, .enabled = false,
                        .handlers = pathCalls({&P::destinationPath_selectPath, &P::destinationPath_dragEnter,
                                               &P::destinationPath_dropObject, &P::destinationPath_Open})},
                       &P::mdestinationPath, "Destination path, do not leave blank if \"To Folder\" is selected.")
            .bound({.target = Target::of(keys::Packing::kDestinationPath), .rule = Rule::text(),
                    .handler = QStringLiteral("destinationPath_pathChanged")},
                   DestinationPathFill),
        pageRows::caption({.name = "tLabel", .index = 10, .parent = "naming", .left = 30, .top = 186, .width = 88,
                           .height = 20},
                          "Formats", &P::mtLabel, 10),
    };
}

void cGroupPackingFormats_45::requireMarks()
{
    // The mark and its tooltip both come from templateProblem, so the icon shows exactly when
    // there is a text explaining it.
    requireMark({.mark = mreqIcon[0], .field = mDMGTemplate,
                 .missing = [this] { return !templateProblem().isEmpty(); },
                 .tooltip = [this] { return templateProblem(); }, .fit = Fit::Right});
    // Its tooltip stays the layout's.
    requireMark({.mark = mreqIcon[1], .field = nullptr, .missing = [this] { return configurationMissing(); }});
}

// Gives the reason the template cannot be used, or an empty string when it can or when it does not
// matter because disk images are off or DMG Canvas is not chosen. The tests build on one another:
// blank text, then a path that names no item, then a missing file, then the wrong type. Spaces
// alone give "No template specified", and a relative path such as "Templates/App" gives "Invalid
// path" even if such a file exists.
QString cGroupPackingFormats_45::templateProblem() const
{
    if (!mformatDMG->value() || !mDMGGenerator[0]->value())
        return {};
    const QString text = mDMGTemplate->nativePath();
    if (text.trimmed().isEmpty())
        return QStringLiteral("No template specified");
    // Only a whole native path names an item; a relative one would depend
    // on the program's working folder.
    const kx::FileItem item = QDir::isAbsolutePath(text) && !text.contains(QChar(u'\0')) ? kx::FileItem(text) : kx::FileItem();
    if (item.isNull())
        return QStringLiteral("Invalid path");
    if (!item.exists())
        return QStringLiteral("File doesn't exist");
    // The same conformance test as in isTemplate, so a file that was accepted as a drop is not
    // marked here as the wrong format.
    if (Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {templateIdentifier()}))
        return {};
    return QStringLiteral("Template appears to be the wrong format \"%1\".").arg(Tarnkit::UTIDescription(item));
}

// True only with disk images on, DropDMG chosen and a blank configuration, where spaces alone
// count as blank. When neither builder button is chosen, as after an unknown stored builder,
// nothing is reported missing. The name is not compared with the rows of the list.
bool cGroupPackingFormats_45::configurationMissing() const
{
    return mformatDMG->value() && !mDMGGenerator[0]->value() && mDMGGenerator[1]->value()
        && mDropDMGConfiguration->text().trimmed().isEmpty();
}

// The range is tested while the index is still signed, so a negative one gives null instead of
// turning into a huge unsigned position. The rows fill positions 2, 7, 8, 9 and 10, so an index
// within range need not name a caption. The accessors that follow test their index in the same
// way.
kx::ui::Label* cGroupPackingFormats_45::tLabel(int index) const
{
    return index >= 0 && index < int(mtLabel.size()) ? mtLabel[std::size_t(index)] : nullptr;
}

iconWell* cGroupPackingFormats_45::tlabelIcon(int index) const
{
    return index >= 0 && index < int(mtlabelIcon.size()) ? mtlabelIcon[std::size_t(index)] : nullptr;
}

kx::ui::RadioButton* cGroupPackingFormats_45::DMGGenerator(int index) const
{
    return index >= 0 && index < int(mDMGGenerator.size()) ? mDMGGenerator[std::size_t(index)] : nullptr;
}

// Mark 0 belongs to the DMG Canvas template and mark 1 to the DropDMG configuration.
requiredIcon* cGroupPackingFormats_45::reqIcon(int index) const
{
    return index >= 0 && index < int(mreqIcon.size()) ? mreqIcon[std::size_t(index)] : nullptr;
}

// Box 0 splits zip files and box 1 splits installers. These are positions, not the format bits 1
// and 2, so a bit must not be passed here.
kx::ui::CheckBox* cGroupPackingFormats_45::ubsplitting(int index) const
{
    return index >= 0 && index < int(mubsplitting.size()) ? mubsplitting[std::size_t(index)] : nullptr;
}

kx::ui::RadioButton* cGroupPackingFormats_45::destinationSelector(int index) const
{
    return index >= 0 && index < int(mdestinationSelector.size()) ? mdestinationSelector[std::size_t(index)] : nullptr;
}

void cGroupPackingFormats_45::Event_pageOpen()
{
    // The same text that layOut gives the frame as its identifier, so change both together.
    identifier = QStringLiteral("cGroupPackingFormats");
    // Each of these names has its branch in notificationReceived; a name added here without one
    // there would arrive and do nothing.
    twNotificationCenter::listen(this, {kChannelChanged, kSourceFileSet, kArchitectureChanged, kListUpdated});
}

// The shape of value depends on the name. The first three notifications carry the document
// concerned, while kListUpdated carries the array of configuration names and, as sender, the
// button that asked for them.
void cGroupPackingFormats_45::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (name == kChannelChanged || name == kSourceFileSet || name == kArchitectureChanged) {
        // Only this page's own document, compared by identity.
        if (!scriptEditor())
            return;
        const std::shared_ptr<kestrixDocument> owner = document();
        if (!owner || value.toObject<kestrixDocument>() != owner)
            return;
        updateExample();
        updateOptionAvailability();
        return;
    }
    if (name == kListUpdated) {
        // This page's own button has filled its list already.
        if (sender == kx::Variant::fromGuardedObject(mDropDMGConfigurationsUpdateList->guard()))
            return;
        // Brings this page's list in line with an update made on another page, without running the
        // script again. An empty array leaves the list without rows.
        mDropDMGConfiguration->DeleteAllRows();
        for (const kx::Variant& item : value.toArray())
            mDropDMGConfiguration->AddRow(item.toString());
    }
}

// Gives 0 when there is no document window or no document. That equals none of the channels tested
// on this page, so formatShown then treats the installer as not meant for the App Store.
quint64 cGroupPackingFormats_45::channel() const
{
    if (!scriptEditor())
        return 0;
    const std::shared_ptr<kestrixDocument> owner = document();
    return owner ? owner->channel() : 0;
}

// Expects a single format bit. Anything other than 1 or 2 ends at the disk image box, so a
// combined value such as 3 would not give the zip or installer box.
kx::ui::CheckBox* cGroupPackingFormats_45::formatBox(quint64 bit) const
{
    return bit == kFormatZip ? mformatZip : bit == kInstaller ? mformatPKG : mformatDMG;
}

void cGroupPackingFormats_45::formatDMG_Action()
{
    formatAction(kDiskImage);
}

void cGroupPackingFormats_45::formatPKG_Action()
{
    formatAction(kInstaller);
}

void cGroupPackingFormats_45::formatZip_Action()
{
    formatAction(kFormatZip);
}

// Common path of the three format boxes. A change made while updating is set goes to formatShown
// and leaves the document alone. A real click needs a document and throws without one. A plain
// click stores this format's new state, an Option-click makes it the channel's only format, and
// both finish in formatAfterWrite.
void cGroupPackingFormats_45::formatAction(quint64 bit)
{
    if (updating) {
        formatShown(bit);
        return;
    }
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner)
        throw kx::NilObjectException(QStringLiteral("the page's window holds no document"));
    const auto packing = owner->packing();
    if (kx::ui::InputState::optionKey()) {
        // One format only: the boxes follow with their displaying parts,
        // then the channel's set becomes exactly this bit.
        updating = true;
        // With updating set, an Action raised by one of these changes comes back into formatAction
        // and stops at the displaying part. Otherwise each step would be written on its own.
        // Option-clicking the disk image box while zip and installer are ticked clears all three
        // boxes, ticks the disk image again and stores a set of exactly 4.
        try {
            mformatPKG->setValue(false);
            mformatDMG->setValue(false);
            mformatZip->setValue(false);
            formatBox(bit)->setValue(true);
            packing->forcePackingFormatOnly(qint64(bit), owner->channel());
        } catch (...) {
            // This branch is entered only with updating false, so plain false restores it. Left
            // set, it would make later clicks count as filling, and they would not be stored.
            updating = false;
            throw;
        }
        updating = false;
    } else {
        // The box already holds its new state when its Action runs, so the value is stored as it
        // is and not inverted.
        const bool on = formatBox(bit)->value();
        if (bit == kFormatZip)
            packing->setMakeZipFile(on);
        else if (bit == kInstaller)
            packing->setMakeAppleInstaller(on);
        else
            packing->setMakeDMGFile(on);
    }
    formatAfterWrite(bit);
}

// Adjusts the controls that depend on one format and writes nothing to the document, so it can run
// during a fill, after a click or when the channel changes.
void cGroupPackingFormats_45::formatShown(quint64 bit)
{
    if (bit == kFormatZip) {
        // Splitting can be chosen only while zip files are both ticked and open to change.
        mubsplitting[0]->setEnabled(mformatZip->value() && mformatZip->enabled());
    } else if (bit == kInstaller) {
        // As after a click, so the box is right also after a one-format click.
        mubsplitting[1]->setEnabled(mformatPKG->value() && mformatPKG->enabled() && channel() != kAppStoreChannel);
    } else {
        // Only the tick counts here, not whether the box is enabled. The builders and their
        // options therefore stay available when the format is ticked but its box is locked.
        const bool on = mformatDMG->value();
        mDMGGenerator[0]->setEnabled(on);
        mDMGGenerator[1]->setEnabled(on);
        mDMGOptions->setEnabled(on);
        // Both marks depend on the disk image tick: unticking it makes templateProblem empty and
        // configurationMissing false, so the marks have to be judged again.
        updateRequiredFields(true);
    }
}

// Runs after formatAction has written the format. That method has already made sure of a document,
// which is why owner is used here without a test; another caller would have to do the same. The
// zip branch leaves the example name as it is.
void cGroupPackingFormats_45::formatAfterWrite(quint64 bit)
{
    const std::shared_ptr<kestrixDocument> owner = document();
    if (bit == kFormatZip) {
        owner->markAsDirty(0);
        formatShown(kFormatZip);
    } else if (bit == kInstaller) {
        formatShown(kInstaller);
        owner->markAsDirty(0);
        updateExample();
    } else {
        owner->markAsDirty(0);
        updateExample();
        formatShown(kDiskImage);
    }
}

// Indices 0 to 2 take the system's icon for a file type, and 3 and 4 take the icon of the builder
// application by its bundle identifier. The indices must match those given to the icon rows in
// formatRows; any other index leaves the well unchanged.
void cGroupPackingFormats_45::tlabelIcon_Open(iconWell& well)
{
    switch (well.index()) {
    case 0:
        well.setNSImage(AppKit::NSImageForFileType(QStringLiteral("zip")));
        break;
    case 1:
        well.setNSImage(AppKit::NSImageForFileType(QStringLiteral("pkg")));
        break;
    case 2:
        well.setNSImage(AppKit::NSImageForFileType(QStringLiteral("dmg")));
        break;
    case 3:
        well.setNSImage(AppKit::NSImage_withBundleIdentifier(QStringLiteral("com.araelium.dmgcanvas")));
        break;
    case 4:
        well.setNSImage(AppKit::NSImage_withBundleIdentifier(kx::ns::dropdmg::kBundleIdentifier));
        break;
    default:
        break;
    }
}

void cGroupPackingFormats_45::DMGTemplate_selectPath()
{
    kx::ui::OpenPanel panel;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    const std::shared_ptr<kestrixDocument> owner = scriptEditor() ? document() : nullptr;
    // The file type filter and the message are set only when the document's stored builder is DMG
    // Canvas. Without a document the panel opens with neither.
    if (owner && owner->packing()->DMGGenerator() == kxdPacking::DMGCanvas) {
        panel.allowedFileTypes = {QStringLiteral("DMG Canvas Template")};
        panel.message = QStringLiteral("Select the DMGCanvas template to use for this application.");
    }
    kx::ui::Window* window = trueWindow();
    // A sheet: the field may be gone when the user answers.
    const std::weak_ptr<kx::ui::Control> field = mDMGTemplate->guard();
    // The callback holds only the weak reference to the field and not the page, so an answer that
    // comes after the page has closed finds nothing to change.
    kx::ui::Interaction::current()->beginOpenPanel(panel, window ? window->widget() : nullptr,
                                                   [field](const kx::ui::PanelResult& chosen) {
                                                       // Cancelling or an empty choice leaves the present
                                                       // path as it was.
                                                       if (chosen.response != kx::ui::ModalResponse::OK || chosen.paths.isEmpty())
                                                           return;
                                                       // Only the field is changed here. The document gets
                                                       // the path through DMGTemplate_pathChanged, which
                                                       // also judges the mark again.
                                                       if (const auto alive = field.lock())
                                                           static_cast<pathField*>(alive.get())->nativePath(chosen.paths.first());
                                                   });
}

// Writes the path back to the document, except while the page is being filled, when the path has
// just come from there. The mark is checked in either case, so a stored path that has since gone
// missing is flagged as soon as it is shown.
void cGroupPackingFormats_45::DMGTemplate_pathChanged()
{
    if (!updating && scriptEditor()) {
        const std::shared_ptr<kestrixDocument> owner = document();
        // Only DMG Canvas shows the field; a typed path is not tested here.
        if (owner && owner->packing()->DMGGenerator() == kxdPacking::DMGCanvas)
            owner->packing()->setDMGCanvasTemplate(mDMGTemplate->nativePath());
    }
    updateRequiredFields(true);
}

// The answer is given through the cursor alone: the result is false for a template and for
// anything else. The drop handler therefore tests the item again for itself.
bool cGroupPackingFormats_45::DMGTemplate_dragEnter(kx::ui::DragItem& item, int)
{
    if (isTemplate(item.FolderItem()))
        TWDropRing::setCursorToDragLink();
    else
        TWDropRing::setCursorToOperationNotAllowed();
    return false;
}

// Anything that is not an existing template is ignored without a message. An accepted path only
// goes into the field, from where DMGTemplate_pathChanged stores it.
void cGroupPackingFormats_45::DMGTemplate_dropObject(kx::ui::DragItem& item, int)
{
    const kx::FileItem dropped = item.FolderItem();
    if (isTemplate(dropped))
        mDMGTemplate->nativePath(dropped.nativePath());
}

void cGroupPackingFormats_45::DMGTemplate_Open()
{
    // Uses the same identifier as isTemplate, so the type the field asks for and the type the
    // handlers test cannot drift apart.
    mDMGTemplate->acceptFileDrop(templateIdentifier());
}

// Asks DropDMG for its configuration names through AppleScript. On success the names replace the
// rows here, go out to the other pages and are kept in the user defaults for
// DropDMGConfiguration_Open. Each failure returns before the list is touched, so the earlier rows
// and the stored names stay.
void cGroupPackingFormats_45::DropDMGConfigurationsUpdateList_Action()
{
    kx::ns::dropdmg::install();
    const Foundation::NSAppleScript script(kx::ns::dropdmg::kConfigurationNamesSource);
    kx::ns::Ref<kx::ns::Dictionary> errorInfo;
    const std::unique_ptr<Foundation::NSAppleEventDescriptor> result = script.execute(errorInfo);
    // A missing result and a filled error dictionary both count as failure. Without error details
    // the number becomes 0 and the message has an empty description.
    if (!result || errorInfo) {
        const qint64 number =
            errorInfo ? Tarnkit::RadoValue(errorInfo->objectForKey(kx::ns::AppleScript::kErrorNumberKey)).toInt64() : 0;
        // A refused automation permission is something the user can change, so this case explains
        // the setting and opens its pane instead of showing the general error.
        if (number == kx::ns::dropdmg::kNotPermittedError) {
            kx::MessageDialog box;
            box.message = Tarnkit::infoLocalizedAppName()
                + QStringLiteral(" is not approved to do some Apple script with the DropDMG.\n\n")
                + QStringLiteral("Please approve it, by selecting the target checkbox in the \"Automation\" section of the "
                                 "\"Privacy\" tab on the \"Security & Privacy\" Preference pane, within the System Preferences.");
            kx::ui::Window* window = trueWindow();
            kx::ui::Interaction::current()->showMessageDialog(box, window ? window->widget() : nullptr);
            kx::system::workspace::open(kPrivacyAutomation);
        } else {
            Tarnkit::msgBoxError(kUpdateError, errorInfo ? errorInfo->description() : QString(), kUpdateLocation);
        }
        return;
    }
    const QString type = result->descriptorType();
    // The loop below walks the items of a list, so any other kind of descriptor is turned away
    // first, with its type named in the message.
    if (type != QStringLiteral("list")) {
        Tarnkit::msgBoxError(kUpdateError, QStringLiteral("Results came back in a unexpected format \"%1\".").arg(type),
                             kUpdateLocation);
        return;
    }

    // The rows only: the text, and so the document, stays.
    mDropDMGConfiguration->DeleteAllRows();
    // The same names are gathered twice: as variants for the notification and as Foundation
    // strings for the user defaults.
    QList<kx::Variant> names;
    QList<kx::ns::Ref<kx::ns::Object>> cached;
    // Items of an Apple event list count from 1, so the loop includes numberOfItems itself: three
    // names are read at 1, 2 and 3. Starting at 0 would not address the first name.
    for (std::int64_t index = 1; index <= result->numberOfItems(); ++index) {
        const QString name = result->descriptorAtIndex(index)->stringValue();
        names << name;
        cached << kx::ns::String::make(name);
        mDropDMGConfiguration->AddRow(name);
    }
    // The button goes along as sender so that notificationReceived on this page can recognise its
    // own message and not fill the list a second time.
    twNotificationCenter::send(kListUpdated, kx::Variant(names),
                               kx::Variant::fromGuardedObject(mDropDMGConfigurationsUpdateList->guard()));
    kx::ns::UserDefaults& defaults = *Foundation::NSUserDefaults_standard();
    // With no names the key is removed instead of an empty array being stored.
    // DropDMGConfiguration_Open then finds no list and returns.
    if (cached.isEmpty())
        (void)defaults.removeObjectForKey(kConfigurationListKey);
    else
        (void)defaults.setObject(kx::ns::Array::make(cached), kConfigurationListKey);
}

// Fills the list from the names kept by the last successful update, so a new page offers them
// without running a script. When nothing is stored, the rows are left as they are.
void cGroupPackingFormats_45::DropDMGConfiguration_Open()
{
    const kx::ns::Ref<kx::ns::Array> stored = Foundation::NSUserDefaults_standard()->arrayForKey(kConfigurationListKey);
    if (!stored)
        return;
    mDropDMGConfiguration->DeleteAllRows();
    // This array counts from 0, unlike the script's result list, which is read from 1.
    for (std::uint64_t index = 0; index < stored->count(); ++index)
        mDropDMGConfiguration->AddRow(Tarnkit::RadoValue(stored->objectAtIndex(index)).toString());
}

void cGroupPackingFormats_45::destinationPath_selectPath()
{
    // Without a document window or a document the owner is null, and the chooser gets an empty
    // path instead of the stored destination.
    const std::shared_ptr<kestrixDocument> owner = scriptEditor() ? document() : nullptr;
    destinationChooser::choose(*this, *mdestinationPath, owner ? owner->packing()->destinationPath() : QString());
}

// As with the template field, the cursor alone shows whether the item fits, and the result is
// false either way. Only folders get the link cursor.
bool cGroupPackingFormats_45::destinationPath_dragEnter(kx::ui::DragItem& item, int)
{
    if (item.FolderItem().isFolder())
        TWDropRing::setCursorToDragLink();
    else
        TWDropRing::setCursorToOperationNotAllowed();
    return false;
}

void cGroupPackingFormats_45::destinationPath_dropObject(kx::ui::DragItem& item, int)
{
    // Not checked and not logged: only choosing runs the folder check.
    const kx::FileItem dropped = item.FolderItem();
    // Anything but a folder is ignored. The path is put into the field only; storing it is left to
    // the field's binding to kDestinationPath.
    if (dropped.isFolder())
        mdestinationPath->nativePath(dropped.nativePath());
}

void cGroupPackingFormats_45::destinationPath_Open()
{
    // The system's identifier for folders, matching the isFolder tests in the drag and drop
    // handlers.
    mdestinationPath->acceptFileDrop(QStringLiteral("public.folder"));
}

// Brings the format boxes and their splitting options in line with the document and its channel.
// It runs as a step of the page's fill and again after the notifications about channel, source
// file and architecture. Without a window, document or packing it leaves the controls unchanged.
void cGroupPackingFormats_45::updateOptionAvailability()
{
    if (!scriptEditor())
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner || !owner->packing())
        return;
    const auto packing = owner->packing();
    // The earlier state is kept because this runs both inside a fill, where updating may already
    // be set, and from a notification. Resetting to plain false would end an outer fill's
    // protection early, and its remaining changes would count as clicks.
    const bool was = updating;
    updating = true;
    try {
        const quint64 current = owner->channel();
        // On channels 1 and 8 the formats are the user's choice. On any other channel the boxes
        // still show what the packing reports but are locked: on channel 2 a ticked installer box
        // cannot be unticked.
        const bool open = current == 1 || current == 8;
        mformatZip->setValue(packing->makeZipFile());
        mformatPKG->setValue(packing->makeAppleInstaller());
        mformatDMG->setValue(packing->makeDMGFile());
        mformatZip->setEnabled(open);
        mformatDMG->setEnabled(open);
        mformatPKG->setEnabled(open);
        // The boxes' displaying parts, whether or not a value changed.
        formatShown(kFormatZip);
        // Has to come after the values and enabled states above, since formatShown derives the
        // splitting boxes from both.
        formatShown(kInstaller);
        formatShown(kDiskImage);
        // The ticks show the stored bits even where a splitting box is disabled. A stored 2 leaves
        // the zip box unticked and ticks the installer box, whether or not installers are being
        // made.
        const quint64 splitting = quint64(packing->universalBinarySplittingFormats());
        mubsplitting[0]->setEnabled(mformatZip->enabled() && mformatZip->value());
        mubsplitting[0]->setValue(Tarnkit::hasBitSet(splitting, kFormatZip));
        mubsplitting[1]->setEnabled(mformatPKG->enabled() && mformatPKG->value() && open);
        mubsplitting[1]->setValue(Tarnkit::hasBitSet(splitting, kInstaller));
    } catch (...) {
        // Restored before the exception goes on, so a failed refresh does not leave the page
        // ignoring clicks.
        updating = was;
        throw;
    }
    updating = was;
    // The installer identity depends on the channel too, so it is refreshed along with the
    // formats.
    updateIdentityInfo();
}

// Shows the signing identity that belongs to the document's team and channel. Channel 2 takes the
// team's App Store installer identity, while channels 1 and 8 take its Developer ID installer.
void cGroupPackingFormats_45::updateIdentityInfo()
{
    if (!minstallerCert || !scriptEditor())
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    std::shared_ptr<codesigningTeam> team;
    if (owner && owner->codesigning()) {
        // Only a Security::DocumentTeam can hand out the team read here. No stored team, or one of
        // another kind, leaves team null and so the identity null as well.
        if (const auto stored = std::dynamic_pointer_cast<Security::DocumentTeam>(owner->codesigning()->team()))
            team = stored->team();
    }
    std::shared_ptr<certificateProxy> identity;
    if (team)
        identity = Tarnkit::hasBitSet(owner->channel(), kAppStoreChannel) ? team->appStoreInstaller : team->developerIDInstaller;
    // Called with a null identity too, so the row also hears about it when the document has no
    // team.
    identityRowSlot::setIdentity(*minstallerCert, identity);
}

void cGroupPackingFormats_45::sectionIcon_Open()
{
    msectionIcon->setNSImage(AppKit::NSImageForFileType(QStringLiteral("pkg")));
}

void cGroupPackingFormats_45::packageName_MouseEnter()
{
    // Also while the page is being filled: it only changes the field.
    if (!scriptEditor())
        return;
    // The help text is worked out when the pointer arrives, because it depends on the text in the
    // field and on the document at that moment.
    const std::shared_ptr<kestrixDocument> owner = document();
    if (owner)
        mpackageName->setHelpTag(dynamicTextTooltip::forText(mpackageName->text(), *owner));
}

// Shows the name that the document's own naming rules produce. It reads the stored settings and
// not the controls, so callers store a change before calling it. The name is worked out for "zip"
// whichever formats are ticked.
void cGroupPackingFormats_45::updateExample()
{
    // Outside a document window (a page built on its own) nothing is named.
    if (!scriptEditor())
        return;
    const std::shared_ptr<kestrixDocument> owner = document();
    if (!owner || !owner->packing())
        return;
    // The text replacer is passed as a plain pointer; owner, held in this scope, keeps the
    // document and its replacer alive during the call.
    mexampleName->setText(owner->packing()->processedPackageName(QStringLiteral("zip"), owner->textReplacer.get(), QString()));
}
