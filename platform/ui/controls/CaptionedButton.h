// What a check box and a radio button share: a caption (plain text, "&"
// shown as itself), a text style, the Action event, and a button widget
// (QAbstractButton) that shows both.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/TextStyle.h"

namespace kx::ui {

class CaptionedButton : public Control {
public:
    CaptionedButton();

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    const TextStyle& textStyle() const { return m_textStyle; }
    void setTextStyle(const TextStyle& style);

    Event<void(Control&)> Action{this, "Action"};
    virtual void Event_Action() { Action.raise(*this); }

protected:
    // The caption and the text style onto a fresh widget.
    void showCaptionAndStyle();
    void copyCaptionDesign(const CaptionedButton& other);

    QString m_caption;
    TextStyle m_textStyle;
};

} // namespace kx::ui
