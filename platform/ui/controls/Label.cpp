/*
 * Keeps a label's text, font, layout and colour in fields and copies them onto a QLabel. The
 * setters for text, font and layout store their value and call apply(), which returns early while
 * there is no QLabel. widgetCreated() runs apply() and applyColor(), so values set before the
 * widget existed reach it then. Colour takes its own path, through the widget's palette.
 * copyDesignFrom() assigns this class's fields without calling either apply method.
 */
#include "platform/ui/controls/Label.h"

#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/controls/TextStyle.h"
#include "platform/ui/art/QtColor.h"

#include <QLabel>

namespace kx::ui {

Label::Label()
{
    setFrame(0, 0, 100, 20);
}

QString Label::displayText(const QString& text)
{
    // Pairs have to go before lone carriage returns: the other way round, "a\r\nb" would become
    // "a\n\nb", with an empty line too many.
    QString shown = text;
    // The platform's text fields break lines at a carriage return as at a
    // line feed; Qt's labels break only at the latter.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Matches are taken left to right without overlap, so "&&&&" shows as "&&" and a lone "&" is
    // left alone.
    return shown.replace(QLatin1String("&&"), QLatin1String("&"));
}

QWidget* Label::createWidget(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // QLabel's default format guesses, and would render text such as "<b>x</b>" as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString Label::nativeClassName() const
{
    return QStringLiteral("NSTextField");
}

void Label::widgetCreated()
{
    apply();
    applyColor();
}

void Label::setTextColor(const std::optional<kx::Color>& color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    applyColor();
}

void Label::applyColor()
{
    QWidget* label = widget();
    if (!label)
        return;
    if (!m_textColor) {
        // An empty palette makes the label inherit its colours again; the attribute tells whether
        // it has a palette of its own to drop.
        if (label->testAttribute(Qt::WA_SetPalette))
            label->setPalette(QPalette());
        return;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toQColor(*m_textColor));
    label->setPalette(palette);
}

void Label::apply()
{
    auto* label = qobject_cast<QLabel*>(widget());
    if (!label)
        return;
    label->setText(displayText(m_text));
    label->setAlignment(horizontalAlignment(m_textAlign) | (m_multiline ? Qt::AlignTop : Qt::AlignVCenter));
    label->setWordWrap(m_multiline);
    label->setTextInteractionFlags(m_selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    // The font is built anew on each call, so turning bold off needs no undo.
    QFont font = controlFont(m_fontName, m_fontSize);
    // Not bold keeps the weight the font's name gives ("…-Medium").
    if (m_bold)
        font.setBold(true);
    font.setUnderline(m_underline);
    label->setFont(font);
}

void Label::setFontName(const QString& name)
{
    m_fontName = name;
    apply();
}

void Label::setFontSize(double size)
{
    m_fontSize = size;
    apply();
}

void Label::setBold(bool bold)
{
    m_bold = bold;
    apply();
}

void Label::setUnderline(bool underline)
{
    m_underline = underline;
    apply();
}

void Label::setText(const QString& text)
{
    m_text = text;
    apply();
}

void Label::setTextAlign(int align)
{
    m_textAlign = align;
    apply();
}

void Label::setMultiline(bool multiline)
{
    m_multiline = multiline;
    apply();
}

void Label::setSelectable(bool selectable)
{
    m_selectable = selectable;
    apply();
}

void Label::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* label = dynamic_cast<const Label*>(&other)) {
        m_text = label->m_text;
        m_textAlign = label->m_textAlign;
        m_multiline = label->m_multiline;
        m_selectable = label->m_selectable;
        m_fontName = label->m_fontName;
        m_fontSize = label->m_fontSize;
        m_bold = label->m_bold;
        m_underline = label->m_underline;
        m_textColor = label->m_textColor;
    }
}

} // namespace kx::ui
