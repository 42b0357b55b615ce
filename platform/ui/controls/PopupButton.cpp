/*
 * Draws a button face through the current style and reports presses and opening keys through
 * onOpen; the menu itself is left to that callback. The setters store a value and schedule a
 * repaint, and paintEvent() reads the fields to choose between push button and combo box drawing.
 * showsBorder() combines the border settings with the pointer state kept by enterEvent() and
 * leaveEvent().
 */
#include "platform/ui/controls/PopupButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace kx::ui {

PopupButton::PopupButton(QWidget* parent) : QWidget(parent)
{
    // Tab reaches the button but a click does not move focus to it.
    setFocusPolicy(Qt::TabFocus);
    // Qt then repaints on entering and leaving, so the style can draw its hover look.
    setAttribute(Qt::WA_Hover);
}

void PopupButton::setFace(const QString& text, const QIcon& icon)
{
    m_text = text;
    m_icon = icon;
    update();
}

void PopupButton::setPullsDown(bool pullsDown)
{
    m_pullsDown = pullsDown;
    update();
}

void PopupButton::setBordered(bool bordered)
{
    m_bordered = bordered;
    update();
}

void PopupButton::setBorderOnlyWhileMouseInside(bool onlyInside)
{
    m_borderOnlyInside = onlyInside;
    update();
}

bool PopupButton::showsBorder() const
{
    // With the inside-only setting the border follows the pointer; a button set to have no border
    // stays flat either way.
    return m_bordered && (!m_borderOnlyInside || m_pointerInside);
}

QSize PopupButton::sizeHint() const
{
    QStyleOptionComboBox option;
    option.initFrom(this);
    const int textWidth = fontMetrics().horizontalAdvance(m_text);
    const int iconWidth = m_icon.isNull() ? 0 : 20;
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(textWidth + iconWidth, fontMetrics().height()), this);
}

void PopupButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Leaves 4 pixels of height free and never goes negative: height 30 gives 16, height 14 gives
    // 10, height 3 gives 0.
    const int iconSide = std::min(16, std::max(0, height() - 4));
    if (m_pullsDown) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = m_text;
        option.icon = m_icon;
        option.iconSize = QSize(iconSide, iconSide);
        option.features = QStyleOptionButton::HasMenu;
        if (!showsBorder())
            option.features |= QStyleOptionButton::Flat;
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        return;
    }
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.currentText = m_text;
    option.currentIcon = m_icon;
    option.iconSize = QSize(iconSide, iconSide);
    option.frame = showsBorder();
    option.editable = false;
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    // The complex control draws the frame and arrow; text and icon need this second call.
    style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
}

void PopupButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The press is accepted even when no callback is set, so it does not travel on to the parent.
    event->accept();
    if (onOpen)
        onOpen();
}

void PopupButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (onOpen)
            onOpen();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PopupButton::enterEvent(QEnterEvent* event)
{
    // Tracked even when the border does not depend on it, so switching that setting on later
    // starts from the right state.
    m_pointerInside = true;
    if (m_borderOnlyInside)
        update();
    QWidget::enterEvent(event);
}

void PopupButton::leaveEvent(QEvent* event)
{
    m_pointerInside = false;
    if (m_borderOnlyInside)
        update();
    QWidget::leaveEvent(event);
}

} // namespace kx::ui
