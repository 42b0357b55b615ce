// A radio button. The radio buttons of one parent (a control, or the
// window's content) form one group: selecting one deselects the others.
// Action is raised for the button that becomes selected, by a click or by
// code; a button losing its selection raises nothing.
#pragma once

#include "platform/ui/controls/CaptionedButton.h"

#include <vector>

namespace kx::ui {

class RadioButton : public CaptionedButton {
public:
    RadioButton();

    bool value() const { return m_value; }
    // True selects it (and deselects its group); false only clears it.
    void setValue(bool value);

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<RadioButton>(); }
    void copyDesignFrom(const Control& other) override;

private:
    // The other radio buttons of its group.
    std::vector<RadioButton*> groupMates() const;
    void showValue();

    bool m_value = false;
};

} // namespace kx::ui
