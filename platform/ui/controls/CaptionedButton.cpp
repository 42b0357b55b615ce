/*
 * Keeps a caption and a text style in the control and passes them to the button widget;
 * showCaptionAndStyle puts the stored values onto a widget created after they were set.
 */
#include "platform/ui/controls/CaptionedButton.h"

#include <QAbstractButton>

namespace kx::ui {

CaptionedButton::CaptionedButton()
{
    setFrame(0, 0, 100, 20);
}

void CaptionedButton::setCaption(const QString& caption)
{
    m_caption = caption;
    if (auto* button = qobject_cast<QAbstractButton*>(widget()))
        button->setText(buttonCaption(caption));
}

void CaptionedButton::setTextStyle(const TextStyle& style)
{
    m_textStyle = style;
    m_textStyle.applyTo(widget());
}

void CaptionedButton::showCaptionAndStyle()
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
        button->setText(buttonCaption(m_caption));
        m_textStyle.applyTo(button);
    }
}

void CaptionedButton::copyCaptionDesign(const CaptionedButton& other)
{
    // Copies the fields only; a widget shows them after showCaptionAndStyle.
    m_caption = other.m_caption;
    m_textStyle = other.m_textStyle;
}

} // namespace kx::ui
