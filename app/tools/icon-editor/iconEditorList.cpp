// The List view: the preview of the selected element, sorting by pixel
// width, the alternating row backgrounds, the contextual menu and its
// actions on the selected row's element (export included), and image files
// dropped on the list, which open the insert-image sheet.
#include "app/tools/icon-editor/iconEditor.h"
#include "app/tools/icon-editor/insertImageToIcon.h"

#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/NSSavePanel2019.h"
#include "app/core/appkit/NSSavePanelAccessoryView.h"
#include "app/core/kit/ListBoxDrawing.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icon-views/ImageExport.h"
#include "app/tools/icon-views/QeltImageExportPanel.h"
#include "app/tools/icon-views/iconPreviewCanvas.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/bridge/gui/CGImage.h"

#include "platform/core/CallLater.h"
#include "platform/ui/interaction/Alert.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/menus/MenuItem.h"


namespace {

// Delay passed to callLater by Listbox1_DropObject, so that handleDroppedFile runs after the drop
// handler has returned.
constexpr int kDropDelay = 16;

// Each row carries its element as its tag. An index outside the list, such as a negative one for
// no row, gives null, so callers test the pointer rather than the index.
std::shared_ptr<icnsElement> elementOfRow(kx::ui::ListBox& list, int row)
{
    if (row < 0 || row >= list.rowCount())
        return nullptr;
    return list.rowTag(row).toObject<icnsElement>();
}

// Rows without an image sort as width 0.
qint64 pixelWidth(const std::shared_ptr<icnsElement>& element)
{
    // Widened to a signed 64-bit number so that the subtraction in Listbox1_CompareRows can go
    // below zero and cannot overflow.
    return element && element->image ? qint64(element->image->width()) : 0;
}

} // namespace

// The handlers hold a plain this, so the list must not fire them once the editor is destroyed.
void iconEditor::attachListbox1(kx::ui::ListBox& list)
{
    using kx::ui::Control;
    list.Open.attach([this](Control&) { Listbox1_Open(); });
    list.Change.attach([this](Control&) { Listbox1_Change(); });
    list.CompareRows.attach(
        [this](kx::ui::ListBox&, int row1, int row2, int column, int& result) { return Listbox1_CompareRows(row1, row2, column, result); });
    list.CellBackgroundPaint.attach(
        [this](kx::ui::ListBox&, kx::ui::Graphics& g, int row, int column) { return Listbox1_CellBackgroundPaint(g, row, column); });
    list.ConstructContextualMenu.attach(
        [this](Control&, kx::ui::MenuItem& base, int x, int y) { return Listbox1_ConstructContextualMenu(base, x, y); });
    list.ContextualMenuAction.attach([this](Control&, kx::ui::MenuItem& hit) { return Listbox1_ContextualMenuAction(hit); });
    list.DragEnter.attach([this](Control&, kx::ui::DragItem&, int) { return Listbox1_DragEnter(); });
    list.DragExit.attach([this](Control&, kx::ui::DragItem&, int) { Listbox1_DragExit(); });
    list.DropObject.attach([this](Control&, kx::ui::DragItem& item, int) { Listbox1_DropObject(item); });
}

void iconEditor::Listbox1_Open()
{
    Listbox1().AcceptFileDrop(QStringLiteral("public.image"));
}

void iconEditor::Listbox1_Change()
{
    kx::ui::ListBox& list = Listbox1();
    iconPreviewCanvas& preview = listViewPreview();
    const auto element = elementOfRow(list, list.listIndex());
    if (!element) {
        // Without an element the old picture is cleared, so the preview does not go on showing a
        // row that is no longer selected. The multiplier is left alone.
        preview.setImage(nullptr);
        return;
    }
    preview.setImage(element->image);
    preview.multiplier = element->multiplier();
}

// Columns 1 and 2 both order by pixel width. For another column the handler returns false and
// leaves result untouched. Widths 16 and 32 give a difference of -16 and so a result of -1; two
// rows without an image compare equal.
bool iconEditor::Listbox1_CompareRows(int row1, int row2, int column, int& result)
{
    if (column != 1 && column != 2)
        return false;
    kx::ui::ListBox& list = Listbox1();
    const qint64 difference = pixelWidth(elementOfRow(list, row1)) - pixelWidth(elementOfRow(list, row2));
    result = difference < 0 ? -1 : (difference > 0 ? 1 : 0);
    return true;
}

bool iconEditor::Listbox1_CellBackgroundPaint(kx::ui::Graphics& g, int row, int column)
{
    Tarnkit::drawAlternatingRows(Listbox1(), g, row, column);
    return false;
}

// The tags given here are what Listbox1_ContextualMenuAction matches on, so a caption may change
// freely but a tag has to change in both places. A row without an image still gets Clear.
bool iconEditor::Listbox1_ConstructContextualMenu(kx::ui::MenuItem& base, int x, int y)
{
    kx::ui::ListBox& list = Listbox1();
    const int row = list.RowFromXY(x, y);
    const auto element = elementOfRow(list, row);
    const bool overRow = row >= 0 && row < list.rowCount();
    // Cut, copy and export need the element's image.
    const bool hasImage = element && element->image;
    if (overRow && hasImage) {
        base.append(QStringLiteral("Cut"), kx::Variant(QStringLiteral("cut")));
        base.append(QStringLiteral("Copy"), kx::Variant(QStringLiteral("copy")));
    }
    if (kx::ui::Clipboard().pictureAvailable())
        base.append(QStringLiteral("Paste"), kx::Variant(QStringLiteral("paste")));
    if (overRow) {
        base.append(QStringLiteral("-"));
        // Only an "it32" element with a picture can be converted; the action tests both again
        // before it changes anything.
        if (hasImage && element->identifier() == QLatin1String("it32"))
            base.append(QStringLiteral("Convert"), kx::Variant(QStringLiteral("convert")));
        base.append(QStringLiteral("-"));
        base.append(QStringLiteral("Clear"), kx::Variant(QStringLiteral("clear")));
        if (hasImage) {
            base.append(QStringLiteral("-"));
            base.append(QStringLiteral("Export..."), kx::Variant(QStringLiteral("export")));
        }
    }
    return true;
}

bool iconEditor::Listbox1_ContextualMenuAction(kx::ui::MenuItem& hitItem)
{
    kx::ui::ListBox& list = Listbox1();
    const int row = list.listIndex();
    // The shared pointer keeps the element alive while removeItem takes it out, which matters
    // because its own identifier is the argument of that call.
    const auto element = elementOfRow(list, row);
    if (!element)
        return true;
    const QString tag = hitItem.Tag().toString();
    if (tag == QLatin1String("cut")) {
        if (!element->image)
            return true;
        // Copied before the removal, so the picture is on the clipboard by the time the element
        // leaves the icon. An element without a picture is not cut at all, since nothing could be
        // pasted back.
        element->copyAsPicture();
        removeItem(element->identifier(), true);
    } else if (tag == QLatin1String("copy")) {
        if (element->image)
            element->copyAsPicture();
    } else if (tag == QLatin1String("convert")) {
        if (element->identifier() == QLatin1String("it32") && element->image) {
            // An icon holds each type once: an "ic07" already there gives way
            // to the converted picture, if the user agrees.
            const QString target = QStringLiteral("ic07");
            // Asked before anything is altered: a refusal returns with the icon, the list and the
            // wells as they were.
            if (micns && micns->elementViaIdentifier(target)) {
                if (!confirmReplacingByConversion(*element, target))
                    return true;
                // The old element goes while "ic07" still names it alone. After setIdentifier
                // below, two elements would carry the name and a removal by name could take the
                // converted one.
                removeItem(target, false);
            }
            // The old bytes are run-length planes and a mask of their own:
            // under the new type the picture is encoded afresh (as PNG) when
            // the icon is written, and the mask block goes.
            element->setIdentifier(target);
            element->data = nullptr;
            element->maskData = nullptr;
            element->maskIdentifier.clear();
            // The row is looked up again by element, because removing the old "ic07" may have
            // shifted the rows and the index read at the top may no longer fit. Only the type name
            // in column 0 needs rewriting.
            for (int at = 0; at < list.rowCount(); ++at)
                if (elementOfRow(list, at) == element)
                    list.setCell(at, 0, target);
            // Raised while the code itself fills the wells and lowered straight after. An early
            // return added between the two assignments would leave it set.
            updating = true;
            for (int i = 0; i < 10; ++i)
                if (iWell(i).identifier == element->identifier())
                    iWell(i).setImage(element->image);
            updating = false;
        }
        setContentsChanged(true);
    } else if (tag == QLatin1String("clear")) {
        // Needs no picture, unlike Cut, so an element that could not be decoded can still be
        // removed.
        removeItem(element->identifier(), true);
    } else if (tag == QLatin1String("export")) {
        if (element->image)
            showExportPanel(element);
    } else if (tag == QLatin1String("paste")) {
        // The clipboard's picture becomes this type's element at its pixel size, as a well's paste does.
        const QImage picture = kx::ui::Clipboard().picture();
        // The clipboard may have changed since the menu was built; without a picture the existing
        // element stays.
        if (picture.isNull())
            return true;
        // A copy of the name, since it is needed for the new element after the old one has been
        // removed.
        const QString type = element->identifier();
        // The older bitmap types are not all square ("icm#" is 16 × 12).
        const icnsElement::Bitmap bitmap = icnsElement::bitmapOf(type);
        // The pixel size comes from the first source that has one: the fixed size of a bitmap
        // type, then the present image, then the square decodeSize gives for the type. So "icm#"
        // yields 16 × 12 whatever image it holds, and a 64 × 64 image of a type that is not a
        // bitmap yields 64 × 64.
        QSize pixels(icnsElement::decodeSize(type), icnsElement::decodeSize(type));
        if (bitmap.depth > 0)
            pixels = QSize(bitmap.width, bitmap.height);
        else if (element->image)
            pixels = QSize(int(element->image->width()), int(element->image->height()));
        // Has to stand before removeItem: when no usable width and height are known, the paste is
        // dropped and the old element is kept.
        if (pixels.isEmpty())
            return true;
        // The picture is stretched to fill the size, not fitted: a 100 × 50 picture pasted over a
        // 32 × 32 element becomes 32 × 32. ARGB32 keeps its transparency through the scaling.
        const QImage sized = picture.convertToFormat(QImage::Format_ARGB32)
                                 .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Removing before appending keeps each type once in the icon. The paste builds a new
        // element instead of editing the old one, so no encoded bytes or mask of the old picture
        // are carried over.
        removeItem(type, true);
        auto pasted = std::make_shared<icnsElement>();
        pasted->setIdentifier(type);
        pasted->setImage(sized);
        if (micns)
            micns->elements.append(pasted);
        addListRow(pasted);
        showElementsOfType(type);
        setContentsChanged(true);
    }
    return true;
}

// Returns true only for a click on Replace; the caller does the removing and converting itself.
bool iconEditor::confirmReplacingByConversion(const icnsElement& converted, const QString& target)
{
    const std::shared_ptr<icnsElement> held = micns ? micns->elementViaIdentifier(target) : nullptr;
    kx::ui::Alert alert;
    alert.messageText = QStringLiteral("The icon already holds an \"%1\" element. Do you want to replace it?").arg(target);
    // Stays empty when the held element has no picture, so the sentence then reads without a size.
    // Otherwise it adds, for example, " (128 × 128 pixels)".
    const QString size = held && held->image ? QStringLiteral(" (%1 × %2 pixels)").arg(held->image->width()).arg(held->image->height())
                                             : QString();
    // The three values are filled in by one arg call, so a percent sign inside an identifier is
    // not taken for a place marker.
    alert.informativeText = QStringLiteral("The \"%1\" picture becomes the icon's \"%2\" element in place of the one it "
                                           "holds%3. An icon holds each type once.")
                                .arg(converted.identifier(), target, size);
    // Return keeps the element there: replacing takes a deliberate click.
    alert.buttons = {{QStringLiteral("Cancel")}, {QStringLiteral("Replace")}};
    const auto interaction = kx::ui::Interaction::current();
    // Replace is the second entry in the button list, so reordering the buttons means changing
    // this test. Without an interaction service the answer counts as a refusal.
    return interaction && interaction->runAlert(alert, widget()).response == kx::ui::ModalResponse::SecondButton;
}

// The copy cursor set here is cleared by Listbox1_DragExit or, when the drag ends in a drop, by
// Listbox1_DropObject.
bool iconEditor::Listbox1_DragEnter()
{
    TWDropRing::setCursorToDragCopy();
    return false;
}

void iconEditor::Listbox1_DragExit()
{
    TWDropRing::clearCursor();
}

void iconEditor::Listbox1_DropObject(kx::ui::DragItem& item)
{
    TWDropRing::clearCursor();
    const kx::FileItem file = item.FolderItem();
    if (file.isNull())
        return;
    // The drop event ends before the file is handled.
    const std::weak_ptr<kx::ui::Window> alive = guard();
    // The window may close during the delay. The weak guard is tested before this is used, and the
    // file is captured by value because the drag item belongs to the event.
    kx::callLater(kDropDelay, [this, alive, file] {
        if (!alive.expired())
            handleDroppedFile(file);
    });
}

// Builds the panel and its options view, then leaves the rest to exportPanelCompleted through the
// completion.
void iconEditor::showExportPanel(const std::shared_ptr<icnsElement>& element)
{
    const std::shared_ptr<NSSavePanel2019> panel = ImageExport::makeExportPanel(element->identifier());
    // Placed in the window so that its controls exist.
    panel->setAccessoryView(*addControl(ImageExport::makeOptionsView()));
    // The panel carries no value of its own: the element rides in the completion.
    const std::weak_ptr<kx::ui::Window> alive = guard();
    // The window may be gone when the panel finishes, hence the guard. The completion owns a share
    // of the element, so the export still has it if it is removed from the icon meanwhile.
    panel->showWithin(*this, [this, alive, element](const kx::FileItem& file, const std::shared_ptr<NSSavePanel2019>& shown) {
        if (!alive.expired() && shown)
            exportPanelCompleted(file, *shown, element);
    });
}

void iconEditor::exportPanelCompleted(const kx::FileItem& file, NSSavePanel2019& panel, const std::shared_ptr<icnsElement>& element)
{
    if (!element)
        return;
    // A plain pointer into the element's image, null when there is none. It stays valid for the
    // call below because the element keeps the image.
    const auto* image = element->image ? static_cast<const CoreGraphics::Image*>(element->image->ptrValue()) : nullptr;
    // Called before the options view is closed, while its controls still exist.
    ImageExport::exportPanelCompleted(file, panel, image, QStringLiteral("iconEditor.exportPanelCompleted"));
    // The options view was placed in the window for this one export only.
    if (NSSavePanelAccessoryView* options = panel.accessoryView(); options && options->window() == this)
        options->Close();
}

void iconEditor::handleDroppedFile(const kx::FileItem& file)
{
    // A new sheet for every dropped file; it keeps itself alive while shown.
    auto sheet = std::make_shared<insertImageToIcon>();
    // The sheet gets its document and file before it is shown, so it opens with both in place.
    sheet->setDocument(*this);
    sheet->setFile(file);
    sheet->ShowWithin(*this);
}
