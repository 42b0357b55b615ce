// The font and colour a text-bearing control draws its text with: a font
// name ("System", "SmallSystem", "MiniSystem" or a family such as "Menlo"),
// a size in whole points (0: the name's own size), bold, italic and underline, and
// a text colour (none: the palette's). A point is a logical pixel, so sizes
// go to Qt as pixels. The plain system style is the application's font and
// palette, inherited; the other system names are the theme's font roles.
#pragma once

#include "platform/core/Color.h"

#include <QFont>
#include <QString>

#include <optional>

class QWidget;

namespace kx::ui {

struct TextStyle {
    QString fontName = QStringLiteral("System");
    double fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<kx::Color> textColor;

    QFont font() const;
    // Sets the font and, when one is given, the text colour of the widget.
    void applyTo(QWidget* widget) const;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A framework caption as a Qt button text: the framework writes "&" as "&&"
// and has no mnemonics, so every ampersand Qt sees must be doubled.
QString buttonCaption(const QString& caption);

// A framework text alignment as Qt's horizontal one: 0 default (left),
// 1 left, 2 centre, 3 right; other values are left.
Qt::Alignment horizontalAlignment(int textAlign);

} // namespace kx::ui
