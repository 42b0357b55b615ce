/*
 * Extends a rich-text editor with painted strike-through lines, a stack of bars above the text,
 * and replaceable handling of paste, drop and the context menu. The bars share one container laid
 * over the widget, and the viewport's top margin is kept equal to their summed height, so the text
 * begins below them. Hooks are looked up at the moment of the event, and whatever a hook is unset
 * for or declines goes on to QTextEdit.
 */
#include "platform/ui/controls/TextView.h"

#include "platform/ui/text/RichTextFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace kx::ui {

TextView::TextView(QWidget* parent) : QTextEdit(parent) {}

bool TextView::event(QEvent* event)
{
    // Accepting the override makes Qt deliver the key as an ordinary key press instead of firing a
    // shortcut. With the Control modifier, or in a read-only view, shortcuts keep their chance.
    if (event->type() == QEvent::ShortcutOverride && !isReadOnly()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier)) {
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void TextView::paintEvent(QPaintEvent* event)
{
    // The text is painted first so that the lines land on top of it.
    QTextEdit::paintEvent(event);
    QTextDocument* doc = document();
    const QRectF visible(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
                         viewport()->height());
    QPainter* painter = nullptr;
    // From the block at the view's top: walking down from the first block
    // made every paint cost the text scrolled past.
    for (QTextBlock block = cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
        const QRectF box = doc->documentLayout()->blockBoundingRect(block);
        if (box.bottom() < visible.top())
            continue;
        if (box.top() > visible.bottom())
            break;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const int style = format.intProperty(text::StrikethroughStyleProperty);
            if (style <= 0)
                continue;
            // Made at the first styled fragment, so text without any needs no second painter. The
            // translation lets the drawing below use document coordinates.
            if (!painter) {
                painter = new QPainter(viewport());
                painter->translate(-visible.topLeft());
            }
            const QColor colour = format.hasProperty(text::StrikethroughColorProperty)
                                      ? qvariant_cast<QColor>(format.property(text::StrikethroughColorProperty))
                                      : format.foreground().color();
            const QFontMetricsF metrics(format.font());
            const double thickness = qMax(1.0, metrics.lineWidth()) * (style == 2 ? 2.0 : 1.0);
            const QTextLayout* layout = block.layout();
            const int start = fragment.position() - block.position();
            const int end = start + fragment.length();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int from = qMax(start, line.textStart());
                const int to = qMin(end, line.textStart() + line.textLength());
                if (from >= to)
                    continue;
                const double y = box.top() + line.y() + line.ascent() - metrics.strikeOutPos();
                painter->fillRect(QRectF(box.left() + line.cursorToX(from), y - thickness / 2,
                                         line.cursorToX(to) - line.cursorToX(from), thickness),
                                  colour);
            }
        }
    }
    // The painter has to end before the paint event does; deleting null does nothing.
    delete painter;
}

void TextView::addTopBar(QWidget* bar)
{
    if (!m_bars) {
        m_bars = new QWidget(this);
        m_barLayout = new QVBoxLayout(m_bars);
        m_barLayout->setContentsMargins(0, 0, 0, 0);
        m_barLayout->setSpacing(0);
    }
    m_barLayout->addWidget(bar);
    updateBars();
}

void TextView::updateBars()
{
    if (!m_bars)
        return;
    int height = 0;
    for (int i = 0; i < m_barLayout->count(); ++i) {
        // Tests isHidden rather than isVisible, which would also be false while the container
        // itself is hidden and so keep the height at 0.
        if (QWidget* bar = m_barLayout->itemAt(i)->widget(); bar && !bar->isHidden())
            height += bar->sizeHint().height();
    }
    const int frame = frameWidth();
    m_bars->setGeometry(frame, frame, width() - 2 * frame, height);
    m_bars->setVisible(height > 0);
    setViewportMargins(0, height, 0, 0);
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    updateBars();
}

void TextView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!contextMenuHook) {
        QTextEdit::contextMenuEvent(event);
        return;
    }
    contextMenuHook(event->pos(), event->globalPos());
    event->accept();
}

bool TextView::canInsertFromMimeData(const QMimeData* source) const
{
    if (canInsertHook && canInsertHook(source))
        return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void TextView::insertFromMimeData(const QMimeData* source)
{
    if (insertHook && insertHook(source))
        return;
    QTextEdit::insertFromMimeData(source);
}

} // namespace kx::ui
