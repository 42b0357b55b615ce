/*
 * Keeps a caption and a text style and shows them through a QGroupBox, handing over in
 * widgetCreated what was set before the widget existed.
 */
#include "platform/ui/controls/GroupBox.h"

#include <QGroupBox>

namespace kx::ui {

GroupBox::GroupBox()
{
    setFrame(0, 0, 200, 100);
}

QWidget* GroupBox::createWidget(QWidget* parent)
{
    return new QGroupBox(parent);
}

QString GroupBox::nativeClassName() const
{
    return QStringLiteral("NSBox");
}

void GroupBox::widgetCreated()
{
    if (auto* box = qobject_cast<QGroupBox*>(widget())) {
        // The title is plain text: QGroupBox would take "&" for a mnemonic.
        box->setTitle(buttonCaption(m_caption));
        m_textStyle.applyTo(box);
    }
}

void GroupBox::setCaption(const QString& caption)
{
    m_caption = caption;
    // Without a widget the caption is only stored, and widgetCreated shows it later.
    if (auto* box = qobject_cast<QGroupBox*>(widget()))
        box->setTitle(buttonCaption(caption));
}

void GroupBox::setTextStyle(const TextStyle& style)
{
    m_textStyle = style;
    m_textStyle.applyTo(widget());
}

void GroupBox::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* box = dynamic_cast<const GroupBox*>(&other)) {
        // Only the members are set here; a widget created afterwards receives them in
        // widgetCreated.
        m_caption = box->m_caption;
        m_textStyle = box->m_textStyle;
    }
}

} // namespace kx::ui
