// Badges: a short text (a count as a rule) on a pill, as an image with a
// standard and a double-resolution representation, ready to stand beside a
// list row. A pill's corners are as wide and high as the pill is high, so its
// ends are half circles and a badge no wider than high is a circle.
#pragma once

#include "platform/core/Color.h"

#include <QString>

#include <memory>

namespace kx::ui {
class Picture;
}

namespace Tarnkit {

enum class TWBadgeStyle {
    textOnly = 0,      // the text alone
    pill = 1,          // the text on a filled pill
    pillOutlined = 2,  // … with an outline in the text colour
    pillShadow = 3,    // … casting a soft shadow; 4-point margin
    pillGlow = 4,      // … glowing in the fill colour; 4-point margin
    pillCutOut = 5,    // a filled pill with the letters cut out of it
};

// The badge image (size in points: the badge with its margin), or nullptr
// when the caption is empty or blank. The caption is measured and drawn as
// given, blanks included. Font "System" and "SmallSystem" are the system
// fonts; size 0 is the font's default. Extra height is added to the line
// height except for textOnly; extra width to the caption's width.
std::shared_ptr<kx::ui::Picture> TWMakeBadge(const QString& caption, const QString& fontName, double fontSize,
                                             kx::Color fillColor, kx::Color textColor, bool bold, TWBadgeStyle style,
                                             double extraHeight, double extraWidth);

} // namespace Tarnkit
