/*
 * Puts a button's stored design on a Qt push button and turns clicks and keys into Action. Setters
 * only store a value and then call applyDesign() or updateShortcuts(), which do nothing until a
 * widget exists; widgetCreated() runs both, so a design set earlier appears then. A click and the
 * window-wide Return, Enter and Escape shortcuts go through fromUser() to Event_Action(), while
 * Push() calls it directly.
 */
#include "platform/ui/controls/PushButton.h"

#include "platform/ui/kernel/Application.h"

#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionButton>

namespace kx::ui {

namespace {

// The widget paints itself and follows the pointer, so it holds its own copies of the look and
// border settings. applyDesign() refreshes them.
class ButtonWidget : public QPushButton {
public:
    using QPushButton::QPushButton;
    PushButton::Style look = PushButton::Style::Push;
    bool bordered = true;
    bool borderOnHover = false;

    // Flat means no border in Qt. With both flags true, the border shows only under the pointer;
    // with bordered false it never shows, hover or not.
    void showBorder() { setFlat(!bordered || (borderOnHover && !underMouse())); }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        QPushButton::enterEvent(event);
        if (borderOnHover)
            setFlat(!bordered);
    }
    void leaveEvent(QEvent* event) override
    {
        QPushButton::leaveEvent(event);
        if (borderOnHover)
            setFlat(true);
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (look != PushButton::Style::Help) {
            QPushButton::paintEvent(event);
            return;
        }
        // The round help button: a circle of at most 20 points with a "?",
        // centred in the control whatever its frame.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 2 taken off leaves a point around the circle for the outline and focus ring. An 80
        // by 20 button gives side 18, placed at x 31 and y 1, with a 12 pixel "?".
        const int side = std::min({width(), height(), 20}) - 2;
        const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        const QPalette& pal = palette();
        QColor fill = pal.color(QPalette::Button);
        if (isDown())
            fill = fill.darker(120);
        painter.setPen(QPen(pal.color(QPalette::Mid), 1));
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        QFont font = this->font();
        font.setPixelSize(std::max(8, int(side * 0.7)));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(circle, Qt::AlignCenter, QStringLiteral("?"));
        if (hasFocus()) {
            painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle.adjusted(-1, -1, 1, 1));
        }
    }
};

} // namespace

PushButton::PushButton()
{
    setFrame(0, 0, 80, 20);
}

QWidget* PushButton::createWidget(QWidget* parent)
{
    auto* button = new ButtonWidget(parent);
    // Outside dialogs Qt's auto-default would make any focused button take Return.
    button->setAutoDefault(false);
    // The connection ends with the widget, its context object; the guard covers the control being
    // gone while the widget still lives.
    QObject::connect(button, &QPushButton::clicked, button, [this, alive = guard()] {
        if (!alive.expired())
            fromUser([this] { Event_Action(); });
    });
    return button;
}

QString PushButton::nativeClassName() const
{
    return QStringLiteral("NSButton");
}

void PushButton::widgetCreated()
{
    applyDesign();
    updateShortcuts();
}

// Cleared pointers also let updateShortcuts() build new shortcuts for a later widget, since it
// skips any that is already set.
void PushButton::widgetDestroying()
{
    // The shortcuts are the widget's children and go with it.
    m_returnShortcut = m_enterShortcut = m_escapeShortcut = nullptr;
}

void PushButton::applyDesign()
{
    // ButtonWidget has no meta-object of its own, so the checked cast stops at QPushButton. The
    // static cast holds because createWidget() makes nothing else.
    auto* button = static_cast<ButtonWidget*>(qobject_cast<QPushButton*>(widget()));
    if (!button)
        return;
    button->look = m_look;
    // The help look paints its own "?", so the widget gets no text; m_caption keeps the caption
    // for a return to the Push style.
    button->setText(m_look == Style::Help ? QString() : buttonCaption(m_caption));
    button->setDefault(m_default);
    button->bordered = m_bordered;
    button->borderOnHover = m_borderOnHover;
    // Reads the two flags just copied, so it must come after them.
    button->showBorder();
    button->setIcon(m_image);
    // An 80 by 20 button gets a 16 by 16 icon; one 10 wide and 20 high gets 10 by 16.
    if (!m_image.isNull())
        button->setIconSize(QSize(std::max(1, height() - 4), std::max(1, height() - 4)).boundedTo(QSize(width(), height())));
    m_textStyle.applyTo(button);
    // Qt does not watch the plain look field, so a changed look needs this repaint request.
    button->update();
}

void PushButton::updateShortcuts()
{
    QWidget* button = widget();
    if (!button)
        return;
    // Brings one shortcut in line with its flag and may run any number of times. An existing one
    // is kept: two shortcuts on the same key in a window would be ambiguous to Qt, and activated
    // would not fire.
    auto make = [&](QShortcut*& shortcut, bool wanted, Qt::Key key) {
        if (!wanted) {
            delete shortcut;
            shortcut = nullptr;
            return;
        }
        if (shortcut)
            return;
        shortcut = new QShortcut(QKeySequence(key), button);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [this, alive = guard()] {
            if (alive.expired() || !widget())
                return;
            // A hidden or disabled button answers no key, as it answers no click.
            if (widget()->isVisible() && widget()->isEnabled())
                fromUser([this] { Event_Action(); });
        });
    };
    make(m_returnShortcut, m_default, Qt::Key_Return);
    make(m_enterShortcut, m_default, Qt::Key_Enter);
    make(m_escapeShortcut, m_cancel, Qt::Key_Escape);
}

void PushButton::setCaption(const QString& caption)
{
    m_caption = caption;
    applyDesign();
}

void PushButton::setDefault(bool isDefault)
{
    m_default = isDefault;
    applyDesign();
    updateShortcuts();
}

void PushButton::setCancel(bool isCancel)
{
    m_cancel = isCancel;
    // Cancel has no look of its own, so only the Escape shortcut changes.
    updateShortcuts();
}

void PushButton::setButtonStyle(Style style)
{
    m_look = style;
    applyDesign();
}

void PushButton::setBordered(bool bordered)
{
    m_bordered = bordered;
    applyDesign();
}

void PushButton::setShowsBorderOnlyWhileMouseInside(bool onHover)
{
    m_borderOnHover = onHover;
    applyDesign();
}

void PushButton::setImage(const QIcon& image)
{
    m_image = image;
    applyDesign();
}

void PushButton::setTextStyle(const TextStyle& style)
{
    m_textStyle = style;
    applyDesign();
}

void PushButton::Push()
{
    Event_Action();
}

void PushButton::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    // Only the fields are copied; the shortcuts belong to each button's own widget.
    if (const auto* button = dynamic_cast<const PushButton*>(&other)) {
        m_caption = button->m_caption;
        m_default = button->m_default;
        m_cancel = button->m_cancel;
        m_look = button->m_look;
        m_bordered = button->m_bordered;
        m_borderOnHover = button->m_borderOnHover;
        m_image = button->m_image;
        m_textStyle = button->m_textStyle;
    }
}

} // namespace kx::ui
