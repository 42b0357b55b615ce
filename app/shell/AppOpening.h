// The program's front door for files: every request to open one (Finder and
// Dock, File > Open, Open Recent, the start panel, restoration at launch)
// arrives at Event_OpenDocument, which brings an existing window forward or
// picks a window by the file's type. An application or executable goes to its
// project document, found through the data folder's index or made there.
// Also the new-document event (untitled windows) and File > New / Open.
// Main thread only; each request has its own error text.
#pragma once

#include "app/shell/ShellWindows.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

class kestrixDocument;

namespace AppOpening {

// The application's open-document event.
void Event_OpenDocument(const kx::FileItem& item);
// The application's new-document event.
void Event_NewDocument();
// File > New and File > Open; both answer true (handled).
bool FileNew();
bool FileOpen();

// The document window of the application's project document, found open or
// made and shown; null when the application cannot be read or its document
// not opened (messages as it goes). An open window is returned where it is.
std::shared_ptr<ShellDocumentWindow> scriptEditorForApplication(const kx::FileItem& item, QString& errorText,
                                                                bool bindSource);

// Shows what the previous generation's data imported into `document` brings
// (identity, channel, entitlements) and asks; true when the user agrees.
bool confirmPreviousImport(const kestrixDocument& document, const kx::FileItem& previous, const QString& report);

// Untitled windows made so far in this run (the next is this + 1).
int untitledCount();
// The title of the untitled window of that number (counted from 1).
QString untitledTitle(int number);

} // namespace AppOpening
