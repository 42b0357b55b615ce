#include "app/pages/general/cGroupDestination.h"

#include "app/pages/base/generalFrames.h"
#include "app/pages/base/destinationChooser.h"
#include "app/pages/base/dynamicTextTooltip.h"
#include "app/pages/base/placedControl.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"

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

using pageLayout::placed;

namespace {

constexpr int kDestinationFieldLeft = 154;
constexpr int kDestinationMarkLeft = 527;

const Target& storedOptions()
{
    static const Target target = Target::destination(QStringLiteral("options"));
    return target;
}

// "options" as the wrap run reads it: a whole number, also when the page's
// bits are all cleared (0 is stored, the key stays).
const Target& options()
{
    static const Target target = Target::accessor(
        storedOptions().describe(), [](kestrixDocument& document) { return storedOptions().read(document); },
        [](kestrixDocument& document, const kx::Variant& value) {
            storedOptions().write(document, value.isNil() ? kx::Variant(qint64(0)) : value);
        });
    return target;
}

// The item a drag carries when it is a folder; none otherwise.
kx::FileItem draggedFolder(const kx::ui::DragItem& item)
{
    const kx::FileItem dragged = item.FolderItem();
    if (dragged.isNull() || !dragged.isFolder())
        return {};
    return dragged;
}

} // namespace

cGroupDestination::cGroupDestination()
{
    layOut();
    bindControls();
}

void cGroupDestination::layOut()
{
    pageFrame& made = makeFrame(generalFrames::design(QStringLiteral("cGroupDestination")));
    msectionTitle = made.sectionTitle();
    msectionIcon = made.sectionIcon();
    mDisclosureTriangle1 = made.triangle();
    mgeneral = made.body();
    mgeneral->setName(QStringLiteral("general"));
    kx::ui::Control& box = *mgeneral;

    // Controls lie in the page's coordinates, inside the box.
    const char* captions[] = {"Same as source application", "To folder"};
    const int tops[] = {54, 79};
    const int widths[] = {238, 112};
    for (int index = 0; index < 2; ++index) {
        auto* member = placed<kx::ui::RadioButton>(box, "destinationLocation", 30, tops[index], widths[index], 20, index);
        member->setCaption(QString::fromLatin1(captions[index]));
        mdestinationLocation[std::size_t(index)] = member;
    }
    mdestinationLocation[0]->setValue(true);

    museSubfolder = placed<kx::ui::CheckBox>(box, "useSubfolder", 30, 104, 115, 20);
    museSubfolder->setCaption(QStringLiteral("Use Subfolder"));

    // Both fields end over their hidden marks until the first mark update.
    const int fieldWidth = kDestinationMarkLeft + 20 - kDestinationFieldLeft;
    mdestinationPath = placed<pathField>(box, "destinationPath", kDestinationFieldLeft, 79, fieldWidth, 22);
    mdestinationPath->setLocks(true, true, true, false);
    mdestinationPath->hint(QStringLiteral("Destination path, do not leave blank if \"To Folder\" is selected."));
    mdestinationPath->Open.attach([this](kx::ui::Control&) { destinationPath_Open(); });
    mdestinationPath->selectPath.attach([this](pathField&) { destinationPath_selectPath(); });
    mdestinationPath->dragEnter.attach(
        [this](pathField&, kx::ui::DragItem& item, int action) { return destinationPath_dragEnter(item, action); });
    mdestinationPath->dropObject.attach(
        [this](pathField&, kx::ui::DragItem& item, int action) { destinationPath_dropObject(item, action); });

    mdestinationSubFolderName = placed<kx::ui::TextField>(box, "destinationSubFolderName", kDestinationFieldLeft, 103, fieldWidth, 22);
    mdestinationSubFolderName->setLocks(true, true, true, false);
    mdestinationSubFolderName->setAllowSpellChecking(false);
    mdestinationSubFolderName->setMaximumCharactersAllowed(0);
    mdestinationSubFolderName->setHint(QStringLiteral("Subfolder name"));
    mdestinationSubFolderName->MouseEnter.attach([this](kx::ui::Control&) { destinationSubFolderName_MouseEnter(); });

    const char* tooltips[] = {
        "Must be a valid path, use the \"Choose\" button to select a path, or choose \"Same as source application\".",
        "Must not be blank if \"Use Subfolder\" is selected."};
    const int markTops[] = {79, 104};
    for (int index = 0; index < 2; ++index) {
        auto* mark = placed<requiredIcon>(box, "reqIcon", kDestinationMarkLeft, markTops[index], 20, 20, index);
        mark->setLocks(false, true, true, false);
        mark->setHelpTag(QString::fromLatin1(tooltips[index]));
        mreqIcon[std::size_t(index)] = mark;
    }
}

void cGroupDestination::bindControls()
{
    const auto refit = [this] { updateRequiredFields(true); };
    // "Same as source application" clears bit 1, "To folder" sets it.
    bind(std::vector<kx::ui::RadioButton*>(mdestinationLocation.begin(), mdestinationLocation.end()),
         {.target = options(), .rule = Rule::exclusiveBits({0, kToFolder}),
          .handler = QStringLiteral("destinationLocation_Action"), .afterWrite = refit});
    // The row shows "To folder" when the bit is set and leaves the set alone
    // when it is not; a refill must show the other member then.
    fillStep([this](kestrixDocument& document) {
        quint64 stored = 0;
        try {
            stored = options().read(document).toUInt64();
        } catch (const kx::TypeMismatchException&) {
            // The row above has logged it; the page shows the usual choice.
        }
        mdestinationLocation[Tarnkit::hasBitSet(stored, kToFolder) ? 1 : 0]->setValue(true);
    });
    bind(museSubfolder, {.target = options(), .rule = Rule::bits(kUseSubfolder),
                         .handler = QStringLiteral("useSubfolder_Action"), .afterWrite = refit});
    bind(mdestinationPath, {.target = Target::destination(QStringLiteral("path")), .rule = Rule::text(),
                            .handler = QStringLiteral("destinationPath_pathChanged"), .afterWrite = refit});
    bind(mdestinationSubFolderName,
         {.target = Target::destination(QStringLiteral("subFolderName")), .rule = Rule::text(),
          .handler = QStringLiteral("destinationSubFolderName_TextChange"), .afterWrite = refit});

    // The path mark: "To folder" with a path that names nothing (the field
    // tests only that the item exists). The path field keeps its left edge.
    requireMark({.mark = mreqIcon[0], .field = mdestinationPath,
                 .missing = [this] { return toFolder() && !mdestinationPath->isValidPath; }, .fit = Fit::Right});
    requireMark({.mark = mreqIcon[1], .field = mdestinationSubFolderName,
                 .missing =
                     [this] { return museSubfolder->value() && mdestinationSubFolderName->text().trimmed().isEmpty(); },
                 .fit = Fit::FieldWidth});
}

bool cGroupDestination::toFolder() const
{
    return mdestinationLocation[1]->value();
}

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
    mdestinationPath->acceptFileDrop(QStringLiteral("public.folder"));
}

void cGroupDestination::destinationPath_selectPath()
{
    // The system's folder panel as it comes: no title, prompt or start folder.
    (void)destinationChooser::chooseInSystemPanel(*this, *mdestinationPath);
}

bool cGroupDestination::destinationPath_dragEnter(kx::ui::DragItem& item, int)
{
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
    if (!folder.isNull())
        mdestinationPath->nativePath(folder.nativePath());
}

void cGroupDestination::destinationSubFolderName_MouseEnter()
{
    const std::shared_ptr<kestrixDocument> owner = scriptEditor() ? document() : nullptr;
    if (!owner)
        return;
    mdestinationSubFolderName->setHelpTag(dynamicTextTooltip::forText(mdestinationSubFolderName->text(), *owner));
}
