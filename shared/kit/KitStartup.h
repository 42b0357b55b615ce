// The kit's program-wide state and its start-up: the running system's version
// flags, the appearance switches read from the user defaults, the appearance
// selector and the honeycomb-texture setting.
//
// Both programs start the kit here. The GUI's start-up also writes the
// user-defaults pairs it is given, logs the launched version and chooses the
// appearance selector; the console helper's (setConsoleProgram) only sets the
// version flags and starts the bridges.
#pragma once

#include "platform/core/Pair.h"
#include "platform/core/Variant.h"

#include <QList>
#include <QString>

#include <optional>

namespace Tarnkit {

// Set once at start-up; read as plain values afterwards, from any thread.
extern bool operatingSystemisAtLeastMojave;    // 10.14 and later
extern bool operatingSystemisAtLeastBigSur;    // 10.16 (11) and later
extern bool operatingSystemisAtLeastVentura;   // 13.0 and later
extern bool pinstripesShouldDraw;              // defaults key "drawPinStrips"
extern bool windowBackgroundUseTexture;        // defaults key "tarnkit.windowBackground.useTexture"
extern QString appearanceFunctionSelector;     // "effectiveAppearance" or "appearance"; empty before start-up
extern int menuitemIconSize;                   // 16
extern bool useDetailedLogging;                // set by the launch debug options
extern int mAppSupportsTabbing;                // 0 not asked, 1 no, 2 yes
extern kx::Variant dragHelper;                 // the control a drag inside the program started from

// The helper calls this before initWithArguments: its start-up ignores the pairs.
void setConsoleProgram(bool console);
bool isConsoleProgram();

// Pairs name user-defaults keys: nothing removes the key, a Boolean or a text
// is stored, other kinds are skipped. An absent list writes nothing.
void initWithArguments(const std::optional<QList<kx::Pair>>& pairs = std::nullopt);

// The running system's version against major.minor.patch (asked anew each call).
bool operatingSystemIsAtLeastVersion(std::int64_t major, std::int64_t minor, std::int64_t patch);

// Stored inverted under "windowBackgroundTexture.doNotUseHoneyComb"; until the
// first set it follows the Big Sur flag.
bool backgroundTextureUseHoneyComb();
void setBackgroundTextureUseHoneyComb(bool use);

} // namespace Tarnkit
