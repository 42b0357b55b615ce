/*
 * Keeps one selection among the radio buttons that share a parent control, or the window's top
 * level. A user's click and a call from code both end in setValue(), which stores the value,
 * clears the mates and then raises Action. Qt's own grouping is off, so the widgets only show
 * m_value.
 */
#include "platform/ui/controls/RadioButton.h"

#include "platform/ui/windows/Window.h"

#include <QRadioButton>

namespace kx::ui {

RadioButton::RadioButton() = default;

QWidget* RadioButton::createWidget(QWidget* parent)
{
    auto* radio = new QRadioButton(parent);
    // The group is kept here, where it follows the framework's parents.
    radio->setAutoExclusive(false);
    QObject::connect(radio, &QRadioButton::clicked, radio, [this, alive = guard(), radio] {
        if (alive.expired())
            return;
        fromUser([this, radio] {
            // A click on the selected button leaves it selected.
            if (m_value) {
                // Without auto-exclusion Qt unchecks a checked button on a click, so the mark is
                // put back. setChecked() emits no clicked, so this does not come round again.
                radio->setChecked(true);
                return;
            }
            setValue(true);
        });
    });
    return radio;
}

QString RadioButton::nativeClassName() const
{
    return QStringLiteral("NSButton");
}

void RadioButton::widgetCreated()
{
    showCaptionAndStyle();
    showValue();
}

void RadioButton::showValue()
{
    if (auto* radio = qobject_cast<QRadioButton*>(widget()))
        updateWidget([&] { radio->setChecked(m_value); });
}

// A button with neither parent nor window has no mates and is selected alone.
std::vector<RadioButton*> RadioButton::groupMates() const
{
    std::vector<RadioButton*> mates;
    const std::vector<Control*>* siblings = nullptr;
    if (parent())
        siblings = &parent()->controls();
    else if (Window* w = window())
        siblings = &w->controls();
    if (!siblings)
        return mates;
    for (Control* sibling : *siblings)
        if (auto* radio = dynamic_cast<RadioButton*>(sibling); radio && radio != this)
            mates.push_back(radio);
    return mates;
}

void RadioButton::setValue(bool value)
{
    if (!changeValue(m_value, value))
        return;
    showValue();
    if (!value)
        return;
    // Mates are cleared directly, not through setValue(), and before Action is raised, so a
    // handler already finds a single selection.
    for (RadioButton* mate : groupMates()) {
        if (mate->m_value) {
            mate->m_value = false;
            mate->showValue();
        }
    }
    Event_Action();
}

void RadioButton::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* radio = dynamic_cast<const RadioButton*>(&other)) {
        copyCaptionDesign(*radio);
        // A new member of a set starts deselected: one group, one selection.
        m_value = false;
    }
}

} // namespace kx::ui
