// The GUI's small status pictures: stop, caution, notarization, note,
// missing item, green check mark, information, and the keychain and
// certificate pictures of the security interface bundle.
//
// Each answers a native image the caller does not own, or nil when the
// system has no such picture. From macOS 11 the stop, caution and check-mark
// pictures are tinted symbols unless the user chose full-colour icons; those
// three tinted forms and the six keychain pictures are made once, at first
// use, and kept for the run (a keychain picture the bundle lacks is asked for
// again next time). Everything else is fetched anew at every call.
//
// Main thread only.
#pragma once

#include "platform/foundation/Object.h"

namespace icons {

kx::ns::Object* stop();
kx::ns::Object* caution();
kx::ns::Object* notarization();
kx::ns::Object* note();
kx::ns::Object* missing();
kx::ns::Object* checkmarkGreen();
kx::ns::Object* infoIcon();

kx::ns::Object* keychainIcon();
kx::ns::Object* keychainCertificateStd();
kx::ns::Object* keychainCertificateinvalid();
kx::ns::Object* keychainCertificateRoot();
kx::ns::Object* keychainCertificateStackSmall();
kx::ns::Object* keychainCertificateStackLarge();

// Empties the kept pictures, so that each test starts as a fresh run does.
void forgetKeptPicturesForTesting();

} // namespace icons
