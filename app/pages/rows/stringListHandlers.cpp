/*
 * Connects one list's events to the page's document and to text drag and drop. Edits reported by
 * the list mark the document dirty. A drag out carries the selected rows as joined text, and a
 * drop is split back into pieces that become new entries.
 */
#include "app/pages/rows/stringListHandlers.h"

#include "app/pages/base/controlsHolder.h"
#include "app/pages/rows/NSArrayStringListForAqua.h"

#include "app/controls/wrappers/TWDropRing.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/GuardedReference.h"

#include <QStringList>

stringListHandlers::stringListHandlers(controlsHolder& page, NSArrayStringListForAqua& list, const QString& key,
                                       const QString& displayName)
    : m_page(page), m_list(list), m_key(key), m_displayName(displayName)
{
    // The handlers capture this, and the object holds plain references to page and list, so it
    // must live as long as the list can raise events.
    m_list.Open.attach([this](kx::ui::Control&) { Open(); });
    m_list.updated.attach([this](NSArrayStringListForAqua&) { updated(); });
    m_list.DragEnter.attach([this](kx::ui::Control&, kx::ui::DragItem& drag, int action) { return DragEnter(drag, action); });
    m_list.DragExit.attach([this](kx::ui::Control&, kx::ui::DragItem& drag, int action) { DragExit(drag, action); });
    m_list.DragRow.attach([this](kx::ui::ListBox&, kx::ui::DragItem& drag, int row) { return DragRow(drag, row); });
    m_list.DropObject.attach([this](kx::ui::Control&, kx::ui::DragItem& drag, int action) { DropObject(drag, action); });
}

void stringListHandlers::Open()
{
    m_list.setColumnTypeAt(0, kx::ui::ListBoxCellType::TextField);
    m_list.setKey(m_key);
    m_list.displayName = m_displayName;
    m_list.AcceptTextDrop();
}

void stringListHandlers::updated()
{
    // No displaying guard: loading raises no updated.
    const std::shared_ptr<kestrixDocument> document = m_page.document();
    // A change without a document raises an exception instead of being dropped silently.
    if (!document)
        throw kx::NilObjectException(QStringLiteral("stringListHandlers.updated: no document"));
    document->markAsDirty(0);
}

bool stringListHandlers::DragEnter(kx::ui::DragItem& drag, int)
{
    // Only the cursor depends on the text; the answer is the same for every drag, so DropObject
    // checks for text again.
    if (drag.textAvailable())
        TWDropRing::setCursorToDragCopy();
    return false;
}

void stringListHandlers::DragExit(kx::ui::DragItem&, int)
{
    TWDropRing::clearCursor();
}

bool stringListHandlers::DragRow(kx::ui::DragItem& drag, int)
{
    // The row passed in is not used: the drag takes the whole selection, in list order from the
    // top.
    QList<int> rows;
    for (int row = 0; row < m_list.rowCount(); ++row) {
        if (m_list.selected(row))
            rows << row;
    }
    drag.setText(m_list.joinedTexts(rows));
    // Has to be set before Drag, because DropObject compares it with its own list while the drag
    // is running.
    Tarnkit::dragHelper = kx::ui::toVariant(m_list);
    // Cleared when the drag has ended: else a later text drop from outside
    // on the list that dragged last would be taken for its own rows.
    struct Clear {
        ~Clear() { Tarnkit::dragHelper = kx::Variant(); }
    } clear;
    drag.Drag();
    return false;
}

QStringList stringListHandlers::dropPieces(const QString& text)
{
    QString native = text;
    // The pair goes first. Were single CRs replaced first, the CR of a CR LF would become a line
    // end of its own and leave its LF behind.
    native.replace(QStringLiteral("\r\n"), QString(QChar(NSArrayStringListForAqua::kLineEnd)));
    native.replace(QChar(u'\r'), QChar(NSArrayStringListForAqua::kLineEnd));
    // Empty pieces are kept: "a" followed by CR LF gives "a" and an empty text.
    return native.split(QChar(NSArrayStringListForAqua::kLineEnd));
}

void stringListHandlers::DropObject(kx::ui::DragItem& drag, int)
{
    // Done before the checks, so the copy cursor also goes when the drop is then ignored.
    TWDropRing::clearCursor();
    if (!drag.textAvailable())
        return;
    if (Tarnkit::dragHelper.toObject<kx::ui::Control>().get() == &m_list)
        return;
    for (const QString& piece : dropPieces(drag.text()))
        m_list.addnewEntry(piece, false);
}
