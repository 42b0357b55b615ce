// The helper's installation of the channel's provisioning profile: the shared
// installation, with an "Installed" line under the key "profiles" in the run
// log, and failures to create the package's "profiles" folder printed as an
// "Error: " line instead of the GUI's dialog.
#pragma once

#include "shared/document/kxdProvisionProfiles.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <functional>

namespace kxhelper {

// kxdProvisionProfiles::installProfileForChannelIntoApplication, and on
// success the line 'Installed "<profile file name>" into the application.'
// through printMessage. The caller reports a result of 2 with `error`.
kxdProvisionProfiles::profileInstallationResult installProfileForChannelIntoApplication(
    kxdProvisionProfiles& profiles, qint64 channel, const kx::FileItem& application, QString& error);

// Registers the console reporting of input/output failures in the package:
// "Error: " and the explanation, one line through `printLine` (standard
// output through the one writer, escaped, when empty).
void installProfileFailureReporting(std::function<void(const QString& line)> printLine = {});

} // namespace kxhelper
