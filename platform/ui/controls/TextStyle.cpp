#include "platform/ui/controls/TextStyle.h"

#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"

#include <QPalette>
#include <QWidget>

namespace kx::ui {

QFont TextStyle::font() const
{
    QFont font = frameworkFont(fontName, fontSize);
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
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, toQColor(*textColor));
    widget->setPalette(palette);
}

Qt::Alignment horizontalAlignment(int textAlign)
{
    switch (textAlign) {
    case 2: return Qt::AlignHCenter;
    case 3: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

QString buttonCaption(const QString& caption)
{
    QString shown = Label::displayText(caption);
    return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace kx::ui
