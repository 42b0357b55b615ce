/*
 * Builds a page of two radio buttons, a check box and two text fields from a table of rows, most
 * of them bound to a value of the document's destination settings, so that filling and storing run
 * through the table. The radio pair and the check box share one whole number through options(),
 * each changing its own bit. The chooser and a dropped folder merely fill the path field, whose
 * binding then does the storing. layOut() has a fixed order: first the frame, then the rows, then
 * the marks, because each step uses controls made by the one before.
 */
#include "app/pages/general/cGroupDestination.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/destinationChooser.h"
#include "app/pages/base/dynamicTextTooltip.h"
#include "app/pages/base/pageRows.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"

#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/DragItem.h"

using pageBinding::Rule;
using pageBinding::Target;
namespace keys = DocumentSettingsKeys;

namespace {

// The path row and the name row share these edges, so their fields and marks line up. The fields
// first reach to the marks' right edge: 527 + 20 - 154 gives a width of 393.
constexpr int kDestinationFieldLeft = 154;
constexpr int kDestinationMarkLeft = 527;

// The function-local static is built on the first call and then handed out by reference. options()
// forwards its reads and writes here, so the key is named in one place.
const Target& storedOptions()
{
    static const Target target = Target::of(keys::Destination::kOptions);
    return target;
}

// "options" as the wrap run reads it: a whole number, also when the page's
// bits are all cleared (0 is stored, the key stays).
const Target& options()
{
    static const Target target = Target::accessor(
        storedOptions().describe(), [](kestrixDocument& document) { return storedOptions().read(document); },
        [](kestrixDocument& document, const kx::Variant& value) {
            // Nil is the one value replaced on the way to the store: nil becomes 0, while 2 ("Use
            // Subfolder" alone) passes through as 2.
            storedOptions().write(document, value.isNil() ? kx::Variant(qint64(0)) : value);
        });
    return target;
}

// The item a drag carries when it is a folder; none otherwise.
kx::FileItem draggedFolder(const kx::ui::DragItem& item)
{
    // A null item stands for everything that is not a folder, a dragged file as well as a drag
    // without any file. The drag and the drop both ask here, so the cursor and the result agree.
    const kx::FileItem dragged = item.FolderItem();
    if (dragged.isNull() || !dragged.isFolder())
        return {};
    return dragged;
}

} // namespace

cGroupDestination::cGroupDestination()
{
    layOut();
}

void cGroupDestination::layOut()
{
    pageFrame& made = makeFrame(generalFrames::design(QStringLiteral("cGroupDestination")));
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mDisclosureTriangle1 = made.triangle();
    mgeneral = made.body();
    // The rows below name "general" as their parent, so the frame's body has to carry that name
    // before the rows are built.
    mgeneral->setName(QStringLiteral("general"));

    using P = cGroupDestination;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Each bound row runs this after a write, because any of the four values can show or hide a
    // mark, and a field's width depends on its mark.
    const auto refit = [this] { updateRequiredFields(true); };
    // Controls lie in the page's coordinates, inside the box.
    // Both fields end over their hidden marks until the first mark update.
    constexpr int fieldWidth = kDestinationMarkLeft + 20 - kDestinationFieldLeft;
    // The order of the rows matters. The handler of the second radio button switches on the first,
    // which must exist by then, and the step that follows corrects the pair after the bound row
    // has filled it.
    const pageRows::Rows<P> rows = {
        pageRows::radio({.name = "destinationLocation", .index = 0, .parent = "general", .left = 30, .top = 54,
                         .width = 238, .height = 20},
                        &P::mdestinationLocation, 0, "Same as source application"),
        // The set of two is bound as one row, once both are placed; it fills
        // first. "Same as source application" clears bit 1, "To folder" sets it.
        pageRows::radio({.name = "destinationLocation", .index = 1, .parent = "general", .left = 30, .top = 79,
                         .width = 112, .height = 20,
                         .handlers = [](P& p, Control&) { p.mdestinationLocation[0]->setValue(true); }},
                        &P::mdestinationLocation, 1, "To folder")
            .boundSet({.target = options(), .rule = Rule::exclusiveBits({0, kToFolder}),
                       .handler = QStringLiteral("destinationLocation_Action"), .afterWrite = refit}),
        // The row shows "To folder" when the bit is set and leaves the set
        // alone when it is not; a refill must show the other member then.
        {.step = [this](kestrixDocument& document) {
             // Starting from 0 makes a stored value of the wrong type end at "Same as source
             // application" when the read throws.
             quint64 stored = 0;
             try {
                 stored = options().read(document).toUInt64();
             } catch (const kx::TypeMismatchException&) {
                 // The row above has logged it; the page shows the usual choice.
             }
             // Stored 3 has bit 1 set and selects "To folder"; stored 2 has just the sub-folder
             // bit and selects the first button. Always switching one member on, rather than one
             // off, also moves the pair back when a refill brings a document without the bit.
             mdestinationLocation[Tarnkit::hasBitSet(stored, kToFolder) ? 1 : 0]->setValue(true);
         }},
        pageRows::checkBox({.name = "useSubfolder", .parent = "general", .left = 30, .top = 104, .width = 115, .height = 20},
                           &P::museSubfolder, "Use Subfolder")
            .bound({.target = options(), .rule = Rule::bits(kUseSubfolder), .handler = QStringLiteral("useSubfolder_Action"),
                    .afterWrite = refit}),
        pageRows::path({.name = "destinationPath", .parent = "general", .left = kDestinationFieldLeft, .top = 79,
                        .width = fieldWidth, .height = 22, .lockRight = true,
                        .handlers = [](P& p, Control&) {
                            pathField& field = *p.mdestinationPath;
                            field.Open.attach([&p](Control&) { p.destinationPath_Open(); });
                            field.selectPath.attach([&p](pathField&) { p.destinationPath_selectPath(); });
                            field.dragEnter.attach([&p](pathField&, kx::ui::DragItem& item, int action) {
                                return p.destinationPath_dragEnter(item, action);
                            });
                            field.dropObject.attach([&p](pathField&, kx::ui::DragItem& item, int action) {
                                p.destinationPath_dropObject(item, action);
                            });
                        }},
                       &P::mdestinationPath, "Destination path, do not leave blank if \"To Folder\" is selected.")
            .bound({.target = Target::of(keys::Destination::kPath), .rule = Rule::text(),
                    .handler = QStringLiteral("destinationPath_pathChanged"), .afterWrite = refit}),
        pageRows::field({.name = "destinationSubFolderName", .parent = "general", .left = kDestinationFieldLeft, .top = 103,
                         .width = fieldWidth, .height = 22, .lockRight = true,
                         .handlers = [](P& p, Control&) {
                             // The name may hold tokens such as "$(bundleName)", which a spell
                             // checker would flag as mistakes.
                             kx::ui::TextField& field = *p.mdestinationSubFolderName;
                             field.setAllowSpellChecking(false);
                             field.setMaximumCharactersAllowed(0);
                             field.MouseEnter.attach([&p](Control&) { p.destinationSubFolderName_MouseEnter(); });
                         }},
                        &P::mdestinationSubFolderName, "Subfolder name")
            .bound({.target = Target::of(keys::Destination::kSubFolderName), .rule = Rule::text(),
                    .handler = QStringLiteral("destinationSubFolderName_TextChange"), .afterWrite = refit}),
        pageRows::mark({.name = "reqIcon", .index = 0, .parent = "general", .left = kDestinationMarkLeft, .top = 79,
                        .width = 20, .height = 20, .lockLeft = false, .lockRight = true},
                       &P::mreqIcon, 0,
                       "Must be a valid path, use the \"Choose\" button to select a path, or choose \"Same as source "
                       "application\"."),
        pageRows::mark({.name = "reqIcon", .index = 1, .parent = "general", .left = kDestinationMarkLeft, .top = 104,
                        .width = 20, .height = 20, .lockLeft = false, .lockRight = true},
                       &P::mreqIcon, 1, "Must not be blank if \"Use Subfolder\" is selected."),
    };
    // The requireMark() calls below take the mark and field pointers by value, and these are null
    // until the rows have been built.
    pageRows::build(*this, "cGroupDestination", rows);

    // The path mark: "To folder" with a path that names nothing (the field
    // tests only that the item exists). The path field keeps its left edge.
    requireMark({.mark = mreqIcon[0], .field = mdestinationPath,
                 .missing = [this] { return toFolder() && !mdestinationPath->isValidPath; }, .fit = Fit::Right});
    // Blanks alone count as missing, while a token such as "$(bundleName)" counts as a name. The
    // test looks at the check box and not at the radio buttons, so this mark can show for either
    // location, and together with the path mark.
    requireMark({.mark = mreqIcon[1], .field = mdestinationSubFolderName,
                 .missing =
                     [this] { return museSubfolder->value() && mdestinationSubFolderName->text().trimmed().isEmpty(); },
                 .fit = Fit::FieldWidth});
}

// Reads the button and not the document, so the path mark follows what the page shows. The button
// must have been built.
bool cGroupDestination::toFolder() const
{
    return mdestinationLocation[1]->value();
}

// An index outside 0 and 1 gives null instead of reading past the array, so callers have to test
// the result.
kx::ui::RadioButton* cGroupDestination::destinationLocation(int index) const
{
    return index >= 0 && index < int(mdestinationLocation.size()) ? mdestinationLocation[std::size_t(index)] : nullptr;
}

requiredIcon* cGroupDestination::reqIcon(int index) const
{
    return index >= 0 && index < int(mreqIcon.size()) ? mreqIcon[std::size_t(index)] : nullptr;
}

void cGroupDestination::Event_pageOpen()
{
    identifier = QStringLiteral("wrappingDestination");
}

void cGroupDestination::destinationPath_Open()
{
    // The field is opened to folders by type; the enter and drop handlers still test each item
    // through draggedFolder().
    mdestinationPath->acceptFileDrop(QStringLiteral("public.folder"));
}

void cGroupDestination::destinationPath_selectPath()
{
    // The system's folder panel as it comes: no title, prompt or start folder.
    (void)destinationChooser::chooseInSystemPanel(*this, *mdestinationPath);
}

bool cGroupDestination::destinationPath_dragEnter(kx::ui::DragItem& item, int)
{
    // The cursor is the sole feedback here. The result is the same for a file, so refusing a file
    // is left to destinationPath_dropObject().
    if (!draggedFolder(item).isNull())
        TWDropRing::setCursorToDragLink();
    else
        TWDropRing::setCursorToOperationNotAllowed();
    return false;
}

void cGroupDestination::destinationPath_dropObject(kx::ui::DragItem& item, int)
{
    // A dropped folder is taken as it is: no check, no log line.
    const kx::FileItem folder = draggedFolder(item);
    // Without a folder the path already in the field stays as it is. Otherwise setting the field
    // is enough, since its row is bound to the stored path.
    if (!folder.isNull())
        mdestinationPath->nativePath(folder.nativePath());
}

void cGroupDestination::destinationSubFolderName_MouseEnter()
{
    // The document is asked for only when the page has an editor. Holding the shared pointer keeps
    // the document alive while the help text is made from it.
    const std::shared_ptr<kestrixDocument> owner = scriptEditor() ? document() : nullptr;
    if (!owner)
        return;
    // The help text is made anew each time the mouse enters, from the text now in the field,
    // because both the name and the document values behind its tokens may have changed since the
    // last time.
    mdestinationSubFolderName->setHelpTag(dynamicTextTooltip::forText(mdestinationSubFolderName->text(), *owner));
}
