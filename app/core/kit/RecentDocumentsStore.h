// Where the system's list of recent documents lives between launches: an XML
// property list, an array of paths newest first (at most ten), in the
// program's Application Support folder as "RecentDocuments.plist", replaced
// atomically after every change. The shared document controller keeps the
// list while the program runs; this store loads it before the list is first
// read or changed and writes it back whenever a message changes it.
#pragma once

#include <QString>
#include <QStringList>

namespace Tarnkit::RecentDocumentsStore {

// The file, or empty when the Application Support folder cannot be had.
QString filePath();
// Installs the controller's messages that keep the store (once), and loads
// the file into the controller the first time.
void install();
// Loads the file into the controller now (what a new launch does). A missing
// or unreadable file gives the empty list; entries other than paths are left out.
void load();
// Writes the controller's list.
void save();
// The paths the file holds (empty when it cannot be read).
QStringList read();

} // namespace Tarnkit::RecentDocumentsStore
