#include "platform/ui/controls/TextView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace kx::ui {

TextView::TextView(QWidget* parent) : QTextEdit(parent) {}

bool TextView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && !isReadOnly()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ControlModifier)) {
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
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
