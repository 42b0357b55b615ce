// The File menu's commands on the document package: Move To, Rename and
// Duplicate. Move To and Rename act on the package where it is; a document
// never saved goes through the save panel instead. Duplicate copies the
// package into the data folder's documents and opens the copy (under a new
// identifier) in a window of its own. The menus part owns one and binds it
// to the bar. Main thread only.
#pragma once

#include "app/document/window/documentSource.h"

#include <functional>
#include <memory>

class documentSaving;
class kestrixDocument;
class ShellDocumentWindow;

namespace kx::ui {
class Window;
}

class documentFileCommands {
public:
    // Makes the window a duplicate opens in when the program registered no
    // maker of document windows.
    using windowMaker = std::function<std::shared_ptr<ShellDocumentWindow>()>;
    // `frame`: the window the panels and the question sit on, beside which
    // a duplicate's window opens.
    documentFileCommands(documentSource document, documentSaving& saving, kx::ui::Window& frame,
                         windowMaker makeWindow);
    documentFileCommands(const documentFileCommands&) = delete;
    documentFileCommands& operator=(const documentFileCommands&) = delete;

    // True when handled (a cancelled panel or a shown failure too).
    bool FileMovefileto();
    bool FileRename();
    bool fileDuplicate();

private:
    std::shared_ptr<kestrixDocument> document() const;
    // Move To and Rename act on the package: true when there is one; a
    // never-saved document is saved through the panel instead (false).
    bool packageOrFirstSave();
    documentSource m_document;
    documentSaving& m_saving;
    kx::ui::Window& m_frame;
    windowMaker m_makeWindow;
};
