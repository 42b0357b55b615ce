// A push button: caption, the window's default button (Return) and cancel
// button (Escape), the round help button ("?"), a borderless form, and an
// image. Action follows a click by the user, Return or Escape for the
// default and cancel buttons, and Push() from code; never a change of state.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/TextStyle.h"

#include <QIcon>

class QShortcut;

namespace kx::ui {

class PushButton : public Control {
public:
    // The look: the standard rounded button, or the round help button.
    enum class Style { Push = 0, Help = 1 };

    PushButton();

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // Return presses the default button of the window, Escape its cancel
    // button, wherever the focus is (a text area keeps Return for itself).
    bool isDefault() const { return m_default; }
    void setDefault(bool isDefault);
    bool isCancel() const { return m_cancel; }
    void setCancel(bool isCancel);
    Style buttonStyle() const { return m_look; }
    void setButtonStyle(Style style);
    bool bordered() const { return m_bordered; }
    void setBordered(bool bordered);
    // A bordered button that draws its border only while the pointer is over it.
    bool showsBorderOnlyWhileMouseInside() const { return m_borderOnHover; }
    void setShowsBorderOnlyWhileMouseInside(bool onHover);
    QIcon image() const { return m_image; }
    void setImage(const QIcon& image);

    const TextStyle& textStyle() const { return m_textStyle; }
    void setTextStyle(const TextStyle& style);

    // Presses the button from code: raises Action (also when disabled).
    void Push();

    Event<void(Control&)> Action{this, "Action"};
    virtual void Event_Action() { Action.raise(*this); }

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void widgetDestroying() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<PushButton>(); }
    void copyDesignFrom(const Control& other) override;

private:
    void applyDesign();
    void updateShortcuts();

    QString m_caption;
    bool m_default = false;
    bool m_cancel = false;
    Style m_look = Style::Push;
    bool m_bordered = true;
    bool m_borderOnHover = false;
    QIcon m_image;
    TextStyle m_textStyle;
    QShortcut* m_returnShortcut = nullptr;
    QShortcut* m_enterShortcut = nullptr;
    QShortcut* m_escapeShortcut = nullptr;
};

} // namespace kx::ui
