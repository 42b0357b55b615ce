// The system colours custom-drawn views paint with, converted to framework
// colours once per change of appearance instead of at every stroke. Paint
// handlers test needsUpdating first and call updateColors when it is set;
// whoever notices a change of appearance or of the accessibility display
// options sets it again.
#pragma once

#include "platform/core/Color.h"

namespace macOSThemeColors {

// All opaque black until the first refresh.
inline kx::Color listSelectedInactiveBackgroundColor{};
inline kx::Color listSelectedBackgroundColor{};
inline kx::Color listSelectedTextColor{};
inline kx::Color listRowBackgroundColor{};
inline kx::Color listRowAltBackgroundColor{};
inline kx::Color systemRedColor{};
inline kx::Color systemPinkColor{};
inline kx::Color systemBlueColor{};
inline kx::Color findHighlightColor{};
inline kx::Color systemGreenColor{};
inline kx::Color controlBackgroundColor{};
inline kx::Color labelColor{};
inline kx::Color systemIndigoColor{};
inline kx::Color controlAccentColor{};
inline kx::Color gridColor{};
inline kx::Color linkColor{};
inline kx::Color labelSecondaryColor{};
inline kx::Color labelTertiaryColor{};
inline kx::Color controlColor{};
// The label colour's opposite, opaque, with no component at 0.
inline kx::Color labelInvertedColor{};
inline kx::Color textBackgroundColor{};
inline kx::Color disabledControlTextColor{};

inline bool isDark = false;
inline bool needsUpdating = true;

// Refreshes every member; needsUpdating is cleared only when all went well.
void updateColors();

// No frame in the light appearance (fully transparent); in the dark one the
// secondary label colour, at 20 % unless the user wants more contrast.
kx::Color windowFrameColor();

} // namespace macOSThemeColors
