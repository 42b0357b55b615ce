// The active developer directory of the emulated Mac, which xcrun,
// xcode-select and xcodebuild share. Chosen in this order: $DEVELOPER_DIR;
// the target of $KX_ROOT/var/db/xcode_select_link (what `xcode-select -s`
// sets); Xcode's Contents/Developer when /Applications/Xcode.app exists;
// /Library/Developer/CommandLineTools. Paths are the Mac's; they live under
// $KX_ROOT on this machine.
//
// Only a chosen folder (the variable or the link) that is missing counts as
// broken: a machine with nothing selected and nothing installed still has the
// default, so the tools keep working on a fresh sandbox.
#pragma once

#include <QString>

namespace kx::tools {

struct DeveloperDirectory {
    QString path;            // the Mac's path, "/Applications/Xcode.app/Contents/Developer"
    bool selected = false;   // named by DEVELOPER_DIR or the xcode-select link
    bool broken = false;     // selected, and no folder is there

    // The Xcode application holding it ("/Applications/Xcode.app"); empty
    // for the command-line tools.
    QString xcodeApplication() const;
    bool isXcode() const { return !xcodeApplication().isEmpty(); }
    // Xcode's CFBundleShortVersionString from Contents/version.plist; empty
    // when unknown.
    QString xcodeVersion() const;
    // A string of that file by its key ("ProductBuildVersion"); empty when unknown.
    QString xcodeVersionValue(const QString& key) const;
};

DeveloperDirectory activeDeveloperDirectory();

// Where the xcode-select link lives on this machine.
QString xcodeSelectLinkPath();
// A Mac path under $KX_ROOT.
QString emulatedPath(const QString& macPath);
// "13.2.1" >= "13": by numeric components.
int compareVersions(const QString& a, const QString& b);

} // namespace kx::tools
