// What the keychain code needs of the GUI: the certificate and keychain
// images of the system's security interface bundle, the system colours and
// the classic file-type icons. The GUI registers them at start-up; the
// helper registers none, and then there are no images and the colours are
// the system's standard light-appearance values.
//
// Images are native image handles held by shared ownership: holding one is
// the retain, letting go the release.
#pragma once

#include "platform/core/Color.h"

#include <QString>

#include <functional>
#include <memory>

namespace Security {

using ImageHandle = std::shared_ptr<void>;

class SecurityInterfaceBundle {
public:
    virtual ~SecurityInterfaceBundle() = default;
    // An image of the bundle by resource name ("CertSmallStd",
    // "CertSmallStd_Invalid", "All Items"); null when it has none.
    virtual ImageHandle imageForResource(const QString& name) = 0;
};

class SigningAppearance {
public:
    virtual ~SigningAppearance() = default;
    // A named system colour ("systemGreenColor") as the program's colour.
    virtual kx::Color systemColor(const QString& name);
    // The system icon of a classic four-character type code ("unfs").
    virtual ImageHandle classicIcon(const QString&) { return nullptr; }
};

// Loads the bundle; null when it cannot. Called until it gives a bundle.
using SecurityInterfaceBundleLoader = std::function<std::shared_ptr<SecurityInterfaceBundle>()>;
void setSecurityInterfaceBundleLoader(SecurityInterfaceBundleLoader loader);

// Null puts the defaults back.
void setSigningAppearance(std::shared_ptr<SigningAppearance> appearance);
std::shared_ptr<SigningAppearance> signingAppearance();

} // namespace Security
