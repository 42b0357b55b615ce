// The GUI's registry of the file kinds it opens, saves, takes by drop or
// recognises. The records are built once in early start-up and never change;
// every getter hands out the same record for the whole run (none before
// start()). The registry is also what panels and drop targets ask to turn a
// filter text ("macOS Application;Kestrix Document") into identifiers and
// extensions.
#pragma once

#include "platform/ui/kernel/TypeNames.h"
#include "shared/kit/FileType.h"

#include <QList>
#include <QString>

namespace FileTypes1 {

// Builds the records (once; later calls change nothing) and registers the
// registry as the framework's resolver of type names.
void start();

const FileType* kestrixDocument();
const FileType* appBundles();
const FileType* PropertyList();
const FileType* icns();
const FileType* Zip();
const FileType* PKG();
const FileType* iconManifest();
const FileType* shellScript();
const FileType* logFile();
const FileType* DMGCanvasTemplate();
const FileType* DMG();
const FileType* helpBook();
const FileType* MachOExecutable();
const FileType* iconset();
const FileType* appIconSet();
const FileType* assetsFile();
const FileType* provisionProfile();
const FileType* mobileProvision();

// The filter text of all 18 types, a fixed text.
QString All();

// Every record in table order; empty before start().
QList<const FileType*> allTypes();
// The record of that display name (compared exactly), or none.
const FileType* named(const QString& name);

// What a filter text stands for: each ";"-separated name of a registered
// type gives its identifier and its extensions (leading dot dropped); any
// other name stands for itself as an identifier; "????" is any file.
kx::ui::ResolvedType resolveTypeNames(const QString& filter);

} // namespace FileTypes1
