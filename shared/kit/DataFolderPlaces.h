// The data folder's own folders ("Aliases", "Documents", "Last-Sources", a
// document package in "Documents", an old per-identifier folder) are written
// only beneath a held folder: the default data folder's through the state
// root's checks, one the person chose as they named it, with the last name
// never reached through a link. So what was checked is what is written, and
// a link someone put at one of these names (an archive's, another user's) is
// refused, in one line that names it and why, instead of written through.
#pragma once

#include "platform/core/Expected.h"
#include "platform/core/FileItem.h"
#include "platform/system/HeldFolder.h"

#include <QString>

namespace DataFolderPlaces {

// The folder `folder` held, made when missing and `make` holds (with the
// state root's mode for the default data folder's places, 0755 elsewhere):
// the default data folder and its folders beneath the state root; any other
// folder beneath the folder above it as named, its own name not followed.
// The reason otherwise, naming the folder.
kx::Expected<kx::system::HeldFolder> hold(const kx::FileItem& folder, bool make);

// Removes the entry `name` of the held `folder` (a file, a link as the link,
// a folder with all in it, never following a link); nothing there is no fault.
kx::Expected<void> removeEntry(const kx::system::HeldFolder& folder, const QString& name);

// The document package `package` made as a folder in its held folder (one
// that stands there as a folder is kept; a link or a file there is refused),
// its extension hidden.
bool makePackage(const kx::FileItem& package, QString& error);

// What an import the person declined (or that failed) put into the package
// this run made for it goes: the package and all in it, beneath its held
// folder, never through a link; made again, empty, when `makeAgain`.
bool discardImport(const kx::FileItem& package, bool makeAgain, QString& error);

} // namespace DataFolderPlaces
