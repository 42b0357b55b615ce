// A disclosure triangle: closed (Value false) it points to the side it
// faces, right or left; open (Value true) it points down. Action follows
// every change of the value, clicked by the user or set by code, and only a
// real change.
#pragma once

#include "platform/ui/controls/Control.h"

namespace kx::ui {

class DisclosureTriangle : public Control {
public:
    enum class Facing { Right = 0, Left = 1 };

    DisclosureTriangle();

    bool value() const { return m_value; }
    void setValue(bool value);
    Facing facing() const { return m_facing; }
    void setFacing(Facing facing);
    // Whether it takes the keyboard focus (Space toggles it then).
    bool acceptFocus() const { return m_acceptFocus; }
    void setAcceptFocus(bool accept);

    Event<void(Control&)> Action{this, "Action"};
    virtual void Event_Action() { Action.raise(*this); }

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<DisclosureTriangle>(); }
    void copyDesignFrom(const Control& other) override;

private:
    void applyDesign();

    bool m_value = false;
    Facing m_facing = Facing::Right;
    bool m_acceptFocus = true;
};

} // namespace kx::ui
