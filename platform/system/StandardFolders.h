// Where the emulated Mac keeps its standard folders. User folders hang off HOME,
// system-wide folders off KX_ROOT (default "/"), so a test that points both at
// temporary folders never touches the real machine. Every other part of the
// program asks here instead of putting paths together itself.
//
// The functions only compute paths; none of them creates a folder. The
// user's ~/Library and the places in it are the state root's (StateRoot.h),
// reached held, never by a path built here.
#pragma once

#include <QString>

namespace kx::system::folders {

QString home();                 // $HOME
QString desktop();              // ~/Desktop
QString keychains();            // ~/Library/Keychains
QString userTrash();            // ~/.Trash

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
