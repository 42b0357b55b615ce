// What the developer tools answer the tools probe, read from their output
// alone (the probe, XcodeToolsProbe, runs them and words the findings).
#pragma once

#include <QString>

namespace Xcodecheck {

// A path up to and including its first name that ends in ".app", and
// `extra` characters after it; the path itself when it holds none.
// "/Applications/Xcode.app/Contents/Developer" → "/Applications/Xcode.app".
QString cutAfterApp(const QString& path, int extra = 0);

// xcodebuild -version, its output as written: "Xcode 14.3.1" and "Build
// version 14E300c" give "14.3.1 (14E300c)".
QString xcodeVersionOfXcodebuild(const QString& output);

// Whether the first word of such a version ("14.3.1") is at least the
// version notarization needs.
bool notarizationAcceptsXcode(const QString& version);
// That version, as "major.minor".
QString notarizationMinimumXcode();

} // namespace Xcodecheck
