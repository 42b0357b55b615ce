#include "platform/ui/interaction/AlertBox.h"

#include "platform/ui/menus/KeyboardShortcut.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace kx::ui {

namespace {

QMessageBox::Icon iconFor(Alert::Style style)
{
    switch (style) {
    case Alert::Style::Informational:
        return QMessageBox::Information;
    case Alert::Style::Critical:
        return QMessageBox::Critical;
    case Alert::Style::Warning:
        break;
    }
    return QMessageBox::Warning;
}

} // namespace

AlertBox::AlertBox(const Alert& alert, QWidget* parent)
    : QMessageBox(parent)
{
    setObjectName(QStringLiteral("kxAlert"));
    setIcon(iconFor(alert.style));
    // No alert needs markup, and its texts carry names from outside: a tag
    // in a folder's name must show as the characters it is.
    setTextFormat(Qt::PlainText);
    setText(alert.messageText);
    setInformativeText(alert.informativeText);
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    const QList<Alert::Button> buttons = alert.effectiveButtons();
    m_safe = alert.safeButton();
    m_closed = alert.closedResponse();
    QAbstractButton* escape = nullptr;
    for (int i = 0; i < buttons.size(); ++i) {
        // A hidden button is never made, but keeps its place and so its number.
        if (buttons[i].hidden) {
            m_buttons << nullptr;
            continue;
        }
        // The first button is the default one; the rest sit beside it.
        QPushButton* button = addButton(buttons[i].title, i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        m_buttons << button;
        if (i == 0)
            setDefaultButton(button);
        // As on the native alert, a "Cancel" button answers Escape, and so
        // does whatever else is safe; a lone button too.
        if (i == m_safe)
            escape = button;
        m_keys.resize(m_buttons.size());
        m_keys[i] = KeyboardShortcut::toKeySequence(buttons[i].keyEquivalent);
    }
    setEscapeButton(escape);
    if (alert.showsSuppressionButton) {
        auto* box = new QCheckBox(alert.effectiveSuppressionTitle(), this);
        box->setChecked(alert.suppressionChecked);
        setCheckBox(box);
    }
    if (alert.accessoryView) {
        m_accessory = alert.accessoryView;
        m_accessoryParent = alert.accessoryView->parentWidget();
        m_accessoryGeometry = alert.accessoryView->geometry();
        m_accessoryHidden = alert.accessoryView->isHidden();
        auto* grid = qobject_cast<QGridLayout*>(layout());
        auto* buttonBox = findChild<QDialogButtonBox*>();
        const int index = grid && buttonBox ? grid->indexOf(buttonBox) : -1;
        if (index >= 0) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            grid->removeWidget(buttonBox);
            // Under the texts, in their column.
            grid->addWidget(alert.accessoryView, row, 1, 1, columnSpan - 1);
            grid->addWidget(buttonBox, row + 1, column, rowSpan, columnSpan);
        } else if (grid) {
            grid->addWidget(alert.accessoryView, grid->rowCount(), 0, 1, grid->columnCount());
        }
        alert.accessoryView->show();
    }
}

AlertBox::~AlertBox()
{
    if (!m_accessory)
        return;
    QWidget* view = m_accessory;
    layout()->removeWidget(view);
    // Back where it was, so the box's end never deletes what the caller owns.
    view->setParent(m_accessoryParent);
    view->setGeometry(m_accessoryGeometry);
    view->setVisible(!m_accessoryHidden);
}

void AlertBox::keyPressEvent(QKeyEvent* event)
{
    const QKeySequence pressed = KeyboardShortcut::fromKeyEvent(event->key(), event->modifiers());
    for (int i = 0; i < m_keys.size(); ++i) {
        if (!m_keys[i].isEmpty() && m_keys[i] == pressed && m_buttons.value(i)) {
            m_buttons[i]->click();
            return;
        }
    }
    // Escape presses the safe button only: the box would otherwise take
    // its one other button for the way out, whatever that button does.
    if (event->matches(QKeySequence::Cancel)) {
        if (QAbstractButton* safe = m_buttons.value(m_safe))
            safe->click();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void AlertBox::closeEvent(QCloseEvent* event)
{
    // A window closed is no click: the answer is the safe one (answer).
    event->accept();
    done(QDialog::Rejected);
}

AlertResult AlertBox::answer() const
{
    AlertResult result;
    QAbstractButton* clicked = clickedButton();
    const int index = clicked ? int(m_buttons.indexOf(clicked)) : -1;
    // Not a click on one of its buttons (the box was closed, the program
    // quits, a signal came): the safe answer, never the first button's.
    result.response = index >= 0 ? ModalResponse::FirstButton + index : m_closed;
    result.suppressionChecked = checkBox() && checkBox()->isChecked();
    return result;
}

} // namespace kx::ui
