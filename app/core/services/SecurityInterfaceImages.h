// The GUI's security interface bundle: the keychain and certificate pictures
// ("All Items", "CertSmallStd", "CertSmallStd_Invalid", "CertSmallRoot",
// "CertStackSmall", "CertStackLarge") by resource name, drawn from the image
// catalogue. Each answer is a new native image whose one reference the
// handle holds; names the bundle lacks answer null.
#pragma once

#include "shared/signing/SigningServices.h"

#include <QString>

class SecurityInterfaceImages : public Security::SecurityInterfaceBundle {
public:
    Security::ImageHandle imageForResource(const QString& name) override;

    // Makes this the bundle the keychain code and the stock icons read (the
    // GUI's start-up calls it).
    static void install();
};
