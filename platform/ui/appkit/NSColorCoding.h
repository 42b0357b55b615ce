// NSColor in keyed archives, in the platform's shape: "NSColorSpace" 2
// (device RGB) with "NSRGB", the components as ASCII decimals separated by
// spaces and ended by a zero byte, alpha left out when it is 1. Reading also
// takes colour space 1 (calibrated RGB) and the white spaces 3 and 4
// ("NSWhite"). A system colour is archived as its RGB value now, a pattern
// colour not at all.
#pragma once

namespace kx::ui::appkit {

// Registers the coding and the keyed archiver's messages (once).
void installColorCoding();

} // namespace kx::ui::appkit
