// A radio button. The radio buttons of one parent (a control, or the
// window's content) form one group: selecting one deselects the others.
// Action is raised for the button that becomes selected, by a click or by
// code; a button losing its selection raises nothing.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TextStyle.h"

#include <vector>

namespace kx::ui {

class RadioButton : public Control {
public:
    RadioButton();

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    bool value() const { return m_value; }
    // True selects it (and deselects its group); false only clears it.
    void setValue(bool value);

    const TextStyle& textStyle() const { return m_textStyle; }
    void setTextStyle(const TextStyle& style);

    Event<void(Control&)> Action{this, "Action"};
    virtual void Event_Action() { Action.raise(*this); }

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

    QString m_caption;
    bool m_value = false;
    TextStyle m_textStyle;
};

} // namespace kx::ui
