// The user's answers on which applications this program may control through
// scripts (sending them Apple events). The answers are one JSON object in
// ~/Library/Application Support/Automation/consent.json, keyed by the target
// application's bundle identifier, true allowed and false denied. A target
// without an answer is allowed: this machine never asks the user, so only an
// answer recorded as denied refuses.
#pragma once

#include <QString>

namespace kx::system::automation {

// The file of the answers under the current HOME.
QString consentFilePath();

// False only when the answer for the target is recorded as denied.
bool isAllowed(const QString& targetBundleIdentifier);

// Records an answer (tests and settings); false when the file cannot be written.
bool setAllowed(const QString& targetBundleIdentifier, bool allowed);

} // namespace kx::system::automation
