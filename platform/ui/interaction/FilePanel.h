// What open and save panels have in common, and what they answer. A panel is
// a value the caller fills in and hands to the interaction service; the
// answer carries the modal response (1 OK, 0 Cancel) and the chosen items.
#pragma once

#include "platform/ui/interaction/ModalResponse.h"

#include <QString>
#include <QStringList>

namespace kx::ui {

struct FilePanel {
    bool showsHiddenFiles = false;
    bool canDownloadUbiquitousContents = false;   // kept; no cloud storage here
    QString prompt;      // the action button's caption; empty: the panel's own
    QString message;     // shown above the file list; empty: none
    QString title;
    QString directory;   // the folder shown first; ignored unless it exists
    // Type names ("????", identifiers, extensions or registered file-type
    // names, resolved through TypeNames); empty: any file.
    QStringList allowedFileTypes;
};

// The allowed types of a panel as file-name extensions (without the dot).
struct PanelTypes {
    bool any = true;
    QStringList extensions;
    // One entry per type name that names any extension: its description (or
    // the name itself) and its extensions, in the order of the names.
    struct Entry {
        QString label;
        QStringList extensions;
    };
    QList<Entry> entries;
};
PanelTypes resolvePanelTypes(const QStringList& typeNames);

// True when the item is a folder that panels show and choose as one item: its
// kind, read from the type registry, is a package (an application, a document
// package). A link stands for the item it points at. Such a folder is entered
// only when the user asks for its contents.
bool isFilePackage(const QString& path);

struct PanelResult {
    int response = ModalResponse::Cancel;   // or ModalResponse::OK
    QStringList paths;             // in the panel's order; empty unless OK
    bool extensionHidden = false;  // save panels
    QStringList tagNames;          // save panels
};

} // namespace kx::ui
