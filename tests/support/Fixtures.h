// Where the tests find what the build made for them. Fixtures are made at build
// time by the scripts in tests/fixtures; nothing is downloaded.
#pragma once

#include <QString>
#include <QStringList>

namespace kxtest {

QString buildDir();            // the CMake build tree
QString sourceDir();           // the repository
QString toolboxSourceDir();    // build/toolbox, the stand-in tools by macOS path
QString fixturesDir();         // build/fixtures

// A fixture by its path inside build/fixtures ("macho/exe-arm64-macos11").
QString fixture(const QString& relative);

// The certificate kit's team identifier, organisation and personal id.
inline constexpr const char* kFixtureTeamID = "A1B2C3D4E5";
inline constexpr const char* kFixtureOrganisation = "Sample Dev Ltd";
inline constexpr const char* kFixturePersonalID = "P9Q8R7S6T5";

// Builds a copy of the sample application at `destination` (a path ending in
// ".app"). `variant` is empty for the regular bundle or one of
// "bad-symlink", "missing-info-plist", "stray-framework-files".
// Throws std::runtime_error when the builder fails.
void makeSampleApp(const QString& destination, const QString& variant = {});

// Remakes the certificate kit into `folder` (for tests that need fresh dates).
void makeCertificateKit(const QString& folder);

} // namespace kxtest
