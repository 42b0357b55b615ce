#include "platform/ui/controls/TextControl.h"

#include <algorithm>

namespace kx::ui {

void TextControl::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (widget())
        showReadOnly();
}

void TextControl::setHasBorder(bool border)
{
    m_hasBorder = border;
    if (widget())
        showBorder();
}

void TextControl::setTextAlign(int align)
{
    m_textAlign = align;
    if (widget())
        showAlignment();
}

void TextControl::setTextStyle(const TextStyle& style)
{
    m_style = style;
    m_style.applyTo(widget());
}

void TextControl::setTextColor(const kx::Color& color)
{
    m_style.textColor = color;
    m_style.applyTo(widget());
}

void TextControl::select(int start, int length)
{
    start = std::clamp(start, 0, int(m_text.size()));
    length = std::clamp(length, 0, int(m_text.size()) - start);
    m_selStart = start;
    m_selLength = length;
    if (widget())
        showSelection(start, length);
}

void TextControl::SelectAll()
{
    select(0, int(m_text.size()));
}

int TextControl::selectionStart() const
{
    const auto shown = widgetSelection();
    return shown ? shown->first : m_selStart;
}

void TextControl::setSelectionStart(int start)
{
    select(start, 0);
}

int TextControl::selectionLength() const
{
    const auto shown = widgetSelection();
    return shown ? shown->second : m_selLength;
}

void TextControl::setSelectionLength(int length)
{
    select(selectionStart(), length);
}

QString TextControl::selectedText() const
{
    return m_text.mid(selectionStart(), selectionLength());
}

void TextControl::widgetCreated()
{
    applyDesign();
    select(m_selStart, m_selLength);
}

void TextControl::copyTextDesign(const TextControl& other)
{
    m_readOnly = other.m_readOnly;
    m_hasBorder = other.m_hasBorder;
    m_textAlign = other.m_textAlign;
    m_spellChecking = other.m_spellChecking;
    m_style = other.m_style;
}

} // namespace kx::ui
