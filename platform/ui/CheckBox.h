// A check box with three visual states: unchecked (0), checked (1) and
// indeterminate (2, the mixed state only code sets). Value is true exactly
// when checked. Action follows every change of the state, clicked by the
// user or set by code, and only a real change; a click on an indeterminate
// box checks it.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

namespace kx::ui {

class CheckBox : public Control {
public:
    enum class VisualState { Unchecked = 0, Checked = 1, Indeterminate = 2 };

    CheckBox();

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    bool value() const { return m_state == VisualState::Checked; }
    void setValue(bool value);
    VisualState visualState() const { return m_state; }
    void setVisualState(VisualState state);

    const TextStyle& textStyle() const { return m_textStyle; }
    void setTextStyle(const TextStyle& style);

    Event<void(Control&)> Action{this, "Action"};
    virtual void Event_Action() { Action.raise(*this); }

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<CheckBox>(); }
    void copyDesignFrom(const Control& other) override;

private:
    void showState();

    QString m_caption;
    VisualState m_state = VisualState::Unchecked;
    TextStyle m_textStyle;
};

} // namespace kx::ui
