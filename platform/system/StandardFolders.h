// Where the emulated Mac keeps its standard folders. User folders hang off HOME,
// system-wide folders off KX_ROOT (default "/"), so a test that points both at
// temporary folders never touches the real machine. Every other part of the
// program asks here instead of putting paths together itself.
//
// The functions only compute paths; none of them creates a folder.
#pragma once

#include <QString>

namespace kx::system::folders {

QString home();                 // $HOME
QString desktop();              // ~/Desktop
QString library();              // ~/Library
QString preferences();          // ~/Library/Preferences
QString caches();               // ~/Library/Caches
QString applicationSupport();   // ~/Library/Application Support
QString keychains();            // ~/Library/Keychains
QString userTrash();            // ~/.Trash

// Why ~/Library or ~/Library/Caches cannot hold this user's private files
// (staging records, caches): one of them is a link, no folder, or not this
// user's own, so another user could have led it into a folder of theirs.
// One line naming the folder; empty when both are the user's own folders or
// missing.
QString untrustedLibrary();

QString systemRoot();           // $KX_ROOT, or "/" when unset or empty
QString usersShared();          // <root>/Users/Shared
QString applications();         // <root>/Applications
QString systemLibrary();        // <root>/Library

// A macOS system path ("/Users/Shared/kxhelper") as it lies on this machine
// (<root>/Users/Shared/kxhelper). The Mac path is cleaned as macOS cleans it
// before it is joined to the root ("/.." is "/"), so the result never lies
// above the root by name (links are not resolved). Relative paths are
// returned unchanged.
QString systemPath(const QString& macPath);
// The inverse: a path on this machine in its macOS form. Paths in the home
// folder stay as they are (the home folder is where HOME says); paths under
// the emulated root lose the root; any other path is returned cleaned.
QString macPath(const QString& path);

} // namespace kx::system::folders
