// The GUI's colours and classic icons for the keychain code: system colours
// by their NSColor class message in the current appearance, and the
// workspace's icon of a classic type code as a native image (held by the
// handle: a reference taken, given up when the last holder lets go).
#pragma once

#include "shared/signing/SigningServices.h"

namespace AppKit {

class GuiSigningAppearance : public Security::SigningAppearance {
public:
    kx::Color systemColor(const QString& name) override;
    Security::ImageHandle classicIcon(const QString& code) override;
};

} // namespace AppKit
