// The console helper's file-type registry: it knows one type, the project
// document, which is all the helper ever opens. The GUI keeps a registry of
// its own with every type it shows.
#pragma once

#include "shared/kit/FileType.h"

#include <QList>
#include <QString>

namespace FileTypes1 {

// Registers the project document; repeated calls change nothing.
void start();

// The project document's type; null before start().
const FileType* kestrixDocument();

// Every registered type, in registration order.
const QList<FileType>& allTypes();

} // namespace FileTypes1
