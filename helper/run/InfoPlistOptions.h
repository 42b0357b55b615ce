// The command-line options that pass an Info.plist value. Each is written
// "-<name>" (in any letter case) and its value reaches the run's
// passedPlistValues under <name> spelled as here: the option table makes the
// options from these names, and the steps look the values up by them.
#pragma once

#include <QString>

namespace kxhelper::infoPlistOption {

inline const QString kBundleIdentifier = QStringLiteral("CFBundleIdentifier");
inline const QString kBundleVersion = QStringLiteral("CFBundleVersion");
inline const QString kShortVersion = QStringLiteral("CFBundleShortVersionString");
// The version of the application framework's own bundle; an application
// bundle's Info.plist never takes it as a key.
inline const QString kFrameworkVersion = QStringLiteral("RadoVer");
inline const QString kDevelopmentRegion = QStringLiteral("CFBundleDevelopmentRegion");
inline const QString kCopyright = QStringLiteral("NSHumanReadableCopyright");
inline const QString kMinimumSystem = QStringLiteral("LSMinimumSystemVersion");

} // namespace kxhelper::infoPlistOption
