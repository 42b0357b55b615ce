// The File menu's commands on the document package: Move To, Rename and
// Duplicate. Move To and Rename act on the package where it is; a document
// never saved goes through the save panel instead. Duplicate copies the
// package into the data folder's documents and opens the copy (under a new
// identifier) in a window of its own. The menus part owns one and binds it
// to the bar. Main thread only.
#pragma once

#include <memory>

class kestrixDocument;
class scriptEditorV4RG2;

class documentFileCommands {
public:
    explicit documentFileCommands(scriptEditorV4RG2& window);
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
    // After the package got a new place or name: a new native document for
    // it, the recent documents and the title.
    void bindToDocumentFile();

    scriptEditorV4RG2& m_window;
};
