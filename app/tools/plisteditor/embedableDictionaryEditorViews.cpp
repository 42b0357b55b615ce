// The two views: the outline list and the XML text, switching between them
// (the text made from the dictionary, typed text parsed back into it),
// searching, column widths and the list's own small handlers.
#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/MessageDialog.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/NativeMessages.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace {

const QString kRootNotDictionary = QStringLiteral("The property list's root object is not a dictionary.");

} // namespace

void embedableDictionaryEditor::toggleView()
{
    if (currentView == 0)
        setView(1);
    else if (currentView == 1)
        setView(0);
}

void embedableDictionaryEditor::setView(std::int64_t view)
{
    if (view == 1) {
        updating = true;
        kx::ns::Ref<kx::ns::Error> error;
        const kx::MemoryBlock bytes = Foundation::NSDictionaryToString(
            mdictionary ? mdictionary->Handle() : nullptr, Foundation::NSPropertyListXMLFormat_v1_0, error);
        if (bytes.isNull()) {
            // Nothing to show as XML: the list stays, and the user hears why.
            updating = false;
            beep();
            kx::MessageDialog dialog;
            dialog.message = QStringLiteral("There was a error processing the XML values.") + QStringLiteral("\n\n")
                + (error ? error->localizedDescription() : QString());
            kx::ui::Interaction::current()->showMessageDialog(dialog, nullptr);
            return;
        }
        mxmlEditor->setText(QString::fromUtf8(bytes.toByteArray()));
        cellEdited = false;
        updating = false;
    } else {
        QString error;
        if (!updateDictionaryFromText(error)) {
            beep();
            view = 1;
            kx::MessageDialog dialog;
            dialog.message = QStringLiteral("There was a error processing the XML values.") + QStringLiteral("\n\n") + error;
            kx::ui::Interaction::current()->showMessageDialog(dialog, nullptr);
        }
        updateDictionary();
    }
    meditor->setVisible(view == 0);
    mxmlEditor->setVisible(!meditor->visible());
    if (currentView != view) {
        currentView = view;
        viewChanged.raise(*this);
    }
}

bool embedableDictionaryEditor::updateDictionaryFromText(QString& error)
{
    if (!cellEdited || !mxmlEditor->visible())
        return true;
    kx::ns::Ref<kx::ns::Error> parseError;
    const kx::ns::Ref<kx::ns::Object> root = Foundation::NSDictionaryFromString(
        mxmlEditor->text(), true, Foundation::NSPropertyListXMLFormat_v1_0, parseError);
    if (!root) {
        error = parseError ? parseError->localizedDescription() : QString();
        return false;
    }
    // Another root would empty the dictionary for nothing: refused like text
    // that does not parse.
    if (!root->isKindOfClass(kx::ns::Class::NSDictionary())) {
        error = kRootNotDictionary;
        return false;
    }
    auto edited = std::dynamic_pointer_cast<Foundation::NSMutableDictionary>(mdictionary);
    if (!edited)
        return true;
    const Foundation::NSMutableDictionary parsed(root.get(), true);
    edited->removeAll();
    edited->mergeIn(&parsed);
    cellEdited = false;
    modified.raise(*this);
    return true;
}

void embedableDictionaryEditor::search(const QString& text)
{
    // An empty text matches everywhere, so it selects nothing.
    if (text.isEmpty())
        return;
    if (mxmlEditor->visible()) {
        const qsizetype found = Tarnkit::indexOfText(mxmlEditor->text(), text);
        if (found < 0)
            return;
        const kx::ns::Handle textView =
            kx::ns::handleFromValue(kx::ui::sendNative(mxmlEditor->handle(), "documentView"));
        kx::ui::sendNative(textView, "showFindIndicatorForRange:", {QVariant(QVariantList{int(found), int(text.size())})});
        // The line of the match becomes the first one shown.
        if (auto* edit = qobject_cast<QTextEdit*>(mxmlEditor->widget())) {
            const QTextBlock block = edit->document()->findBlock(int(found));
            const QRectF box = edit->document()->documentLayout()->blockBoundingRect(block);
            const int lineTop = int(box.top() + block.layout()->lineForTextPosition(int(found) - block.position()).y());
            edit->verticalScrollBar()->setValue(lineTop);
        }
        return;
    }
    for (int row = 0; row < meditor->rowCount(); ++row) {
        if (Tarnkit::containsText(meditor->cell(row, 0), text) || Tarnkit::containsText(meditor->cell(row, 1), text)) {
            meditor->setListIndex(row);
            meditor->setScrollPosition(row);
            return;
        }
    }
}

QString embedableDictionaryEditor::editorColumnWidths() const
{
    return meditor->columnWidths();
}

void embedableDictionaryEditor::setEditorColumnWidths(const QString& widths)
{
    meditor->setColumnWidths(widths);
}

// ---- the list's own handlers ----

void embedableDictionaryEditor::editor_Open()
{
    expandedRows = kx::Dictionary();
    meditor->setColumnCount(2);
    meditor->setHasHeading(true);
    meditor->setHeading(0, QStringLiteral("Key"));
    meditor->setHeading(1, QStringLiteral("Value"));
    meditor->setTextFont(QStringLiteral("SmallSystem"));
    meditor->setRowHeight(20);
}

void embedableDictionaryEditor::editor_DoubleClick()
{
    const std::int64_t row = lastrow;
    if (row < 0 || row >= meditor->rowCount() || !mmutable)
        return;
    const RowTag tag = rowTagParts(meditor->rowTag(int(row)));
    if (Foundation::NSMutableArray::fromVariant(tag.container)) {
        const QString caption = meditor->cellTag(int(row), 0).toString();
        if (caption == kCaptionNumber() || caption == kCaptionString())
            meditor->EditCell(int(row), 0);
        return;
    }
    meditor->EditCell(int(row), 0);
}

void embedableDictionaryEditor::editor_CellTextChange()
{
    cellEdited = true;
}

bool embedableDictionaryEditor::editor_MouseDown(int, int)
{
    return false;
}

bool embedableDictionaryEditor::editor_HeaderPressed(int)
{
    return true;
}
