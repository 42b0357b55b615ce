#include "platform/ui/TextStyle.h"

#include "platform/ui/Label.h"
#include "platform/ui/Theme.h"

#include <QPalette>
#include <QWidget>

namespace kx::ui {

QFont TextStyle::font() const
{
    // The system names are the theme's roles; any other name is a family at
    // the system size.
    FontRole role = FontRole::System;
    bool family = false;
    if (fontName.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0)
        role = FontRole::SmallSystem;
    else if (fontName.compare(QLatin1String("MiniSystem"), Qt::CaseInsensitive) == 0)
        role = FontRole::Mini;
    else if (!fontName.isEmpty() && fontName.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        family = true;
    QFont font = Theme::font(role);
    if (family)
        font.setFamilies({fontName});
    if (fontSize > 0)
        font.setPixelSize(qMax(1, int(fontSize)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

void TextStyle::applyTo(QWidget* widget) const
{
    if (!widget)
        return;
    // The plain system font and colour are inherited rather than set, so a
    // later change of the application's font or palette (the theme) reaches
    // the control.
    if (*this == TextStyle{})
        widget->setFont(QFont());
    else
        widget->setFont(font());
    if (!textColor) {
        if (widget->testAttribute(Qt::WA_SetPalette))
            widget->setPalette(QPalette());
        return;
    }
    QPalette palette = widget->palette();
    const kx::Color& c = *textColor;
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, QColor(c.red, c.green, c.blue, 255 - c.transparency));
    widget->setPalette(palette);
}

QString buttonCaption(const QString& caption)
{
    QString shown = Label::displayText(caption);
    return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace kx::ui
