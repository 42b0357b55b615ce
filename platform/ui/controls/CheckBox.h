// A check box with three visual states: unchecked (0), checked (1) and
// indeterminate (2, the mixed state only code sets). Value is true exactly
// when checked. Action follows every change of the state, clicked by the
// user or set by code, and only a real change; a click on an indeterminate
// box checks it.
#pragma once

#include "platform/ui/controls/CaptionedButton.h"

namespace kx::ui {

class CheckBox : public CaptionedButton {
public:
    enum class VisualState { Unchecked = 0, Checked = 1, Indeterminate = 2 };

    CheckBox();

    bool value() const { return m_state == VisualState::Checked; }
    void setValue(bool value);
    VisualState visualState() const { return m_state; }
    void setVisualState(VisualState state);

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<CheckBox>(); }
    void copyDesignFrom(const Control& other) override;

private:
    void showState();

    VisualState m_state = VisualState::Unchecked;
};

} // namespace kx::ui
