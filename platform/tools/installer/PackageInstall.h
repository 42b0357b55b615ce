// Installing a flat installer package into the emulated Mac, as the system's
// installer tool does for the package tools window's test installation.
//
// Each component's payload (a cpio archive, gzip-compressed) is extracted
// into a staging folder on the target volume, then merged into <target> + the
// component's install-location as the platform's installer does: a folder
// merges into the folder standing there, an item of the payload (a file, a
// link, a bundle such as an .app or a .framework, which is one item) replaces
// only the item of its name, and what the payload does not name stays.
// Nothing is relocated: a copy of the application elsewhere stays where it
// is. The merge is all or nothing: a replaced item is kept in the staging
// folder until every step has succeeded, and a step that fails puts back what
// the earlier ones changed.
//
// Everything is written beneath the target volume by descriptor
// (BeneathRoot): no write follows a link, neither one an earlier entry made
// nor one standing in the volume (an /Applications that is a link).
//
// Refused before anything is written: a signed package whose signature does
// not verify over its table of contents, or whose certificate chain is
// expired or leads to no anchor of the emulated Mac (PackageSignature.h, the
// judgement pkgutil gives). An unsigned package is installed.
//
// Refused: payload entries with an absolute path or a ".." component, entries
// on whose way lies a link, links whose target is absolute or climbs out of
// the target volume, hard links, device nodes, fifos and sockets, an
// install-location that leaves the target, and one with a link on its way.
// Set-user-ID and set-group-ID bits are dropped.
//
// A payload writes no more than its PackageInfo's <payload installKBytes
// numberOfFiles> state (a package stating nothing: 16 GiB at most), and what
// the package states must fit the volume's free space before anything is
// written.
//
// An installation stops where it stands when `interrupted` becomes non-zero
// (Ctrl-C, SIGTERM, a closed terminal), before the merge or once it has
// ended, its staging folder removed and the volume as it was. A run killed
// outright leaves its staging folder; the next installation onto the volume
// deals with it by the rule of RunRecord.h: only what this user's run
// recorded there under the seal, and only while it holds nothing but the
// empty component folders the run made, does it remove, saying so in a line;
// a folder holding more (what the payload unpacked, what the merge replaced)
// is left and named. No item lands in the program's own state folders
// (StateFolderGuard).
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QString>

#include <csignal>

namespace kx::tools::installer {

struct Installed {
    QString title;     // the Distribution's <title>, else the package's base name
    int components = 0;
};

// `targetFolder` is the target volume as it lies on this machine.
Expected<Installed> installPackage(const QString& packagePath, const QString& targetFolder,
                                   const volatile std::sig_atomic_t* interrupted = nullptr);

// The check of one payload entry's path and, for a link, its target, in macOS
// terms below the volume: `installLocation` is absolute ("/Applications").
// Empty when the entry may be written; otherwise the reason.
QString refusalOf(const QString& installLocation, const QString& entryPath, const QString& linkTarget);

} // namespace kx::tools::installer
