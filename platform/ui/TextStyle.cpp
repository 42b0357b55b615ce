#include "platform/ui/TextStyle.h"

#include "platform/ui/Label.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace kx::ui {

QFont TextStyle::font() const
{
    QFont font = QApplication::font();
    int size = systemSize;
    if (fontName.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0)
        size = smallSystemSize;
    else if (fontName.compare(QLatin1String("MiniSystem"), Qt::CaseInsensitive) == 0)
        size = miniSystemSize;
    else if (!fontName.isEmpty() && fontName.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        font.setFamilies({fontName});
    if (fontSize > 0)
        size = qMax(1, int(fontSize));
    font.setPixelSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

void TextStyle::applyTo(QWidget* widget) const
{
    if (!widget)
        return;
    widget->setFont(font());
    QPalette palette = widget->palette();
    const QPalette standard = widget->parentWidget() ? widget->parentWidget()->palette() : QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        if (textColor) {
            const kx::Color& c = *textColor;
            palette.setColor(role, QColor(c.red, c.green, c.blue, 255 - c.transparency));
        } else {
            palette.setBrush(QPalette::Active, role, standard.brush(QPalette::Active, role));
            palette.setBrush(QPalette::Inactive, role, standard.brush(QPalette::Inactive, role));
            palette.setBrush(QPalette::Disabled, role, standard.brush(QPalette::Disabled, role));
        }
    }
    widget->setPalette(palette);
}

QString buttonCaption(const QString& caption)
{
    QString shown = Label::displayText(caption);
    return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace kx::ui
