// Bundles of the system and of installed applications, exported constants and
// the duration text of the system's formatter.
#pragma once

#include "shared/bridge/Bundle.h"

#include <QString>

namespace Foundation {

// The address of a data constant exported by a system framework, or null
// (logged when the framework has no bundle).
const void* NSBundleConstantAsPointer(const QString& symbolName, const QString& frameworkName);

// The bundle of the installed application with that identifier (through the
// shared workspace), or nil.
kx::ns::Ref<Bundle> NSBundle_withBundleIdentifier(const QString& bundleIdentifier);

// "<CFBundleShortVersionString> (<CFBundleVersion>)": "2.3 (120)"; a missing key
// gives empty text in its place.
QString NSBundle_bundleStringVersion(const Bundle* bundle);

// The duration in the system's words; one formatter is kept for the run and
// each call sets its style and phrases.
QString NSDateComponentsFormatter_localizedStringFromSeconds(double seconds, int unitsStyle, bool includesApproximationPhrase,
                                                             bool includesTimeRemainingPhrase);

} // namespace Foundation
