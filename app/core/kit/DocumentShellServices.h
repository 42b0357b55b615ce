// What a project document window asks of the application shell that is not a
// window: the data folder's index from bundle identifiers to documents, its
// "Documents", "Aliases" and "Last-Sources" folders, the previous generation's data, and
// the application's own opening of a file or of a new document: its part of
// the program's one table of shell slots (app/core/kit/ShellSlots.h), which
// the program's wiring list fills (app/shell/ProgramWiring.cpp); tests fill
// them with doubles. An empty slot answers nothing (none, false) and the
// window goes on without it. Main thread only.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <functional>

class DocumentSourceApplication;
class kestrixDocument;

struct DocumentShellServices {
    // The application's project document: through the bundle-identifier
    // alias, then (unless `aliasOnly`) by name in "Documents". None when
    // nothing matches; `errorText` carries a remark.
    std::function<kx::FileItem(DocumentSourceApplication& application, QString& errorText, bool aliasOnly)>
        documentForApplication;
    // Points the identifier's alias at `document`; false with a reason.
    std::function<bool(const kx::FileItem& document, const QString& identifier, QString& errorText)>
        setDocumentForIdentifier;
    // The data folder's "Last-Sources" folder (not made by the getter).
    std::function<kx::FileItem()> dataLastSourcesFolder;
    // Its "Documents" and "Aliases" folders (not made or resolved by the getters).
    std::function<kx::FileItem()> dataDocumentsFolder;
    std::function<kx::FileItem()> dataAliasesFolder;
    // A free place in "Documents" for a document named after `name`.
    std::function<kx::FileItem(const QString& name)> documentForApplicationName;
    // The previous generation's data of the bundle identifier, or none.
    std::function<kx::FileItem(const QString& bundleIdentifier, QString& errorText)> kestrix3Datafile;
    // Shows what that data brought into `document` and asks; true: keep it.
    std::function<bool(const kestrixDocument& document, const kx::FileItem& previous, const QString& report)>
        confirmPreviousImport;
    // The application's open-document handling of a file (a document, or an
    // application whose document it finds or makes).
    std::function<void(const kx::FileItem& file)> openDocument;
    // The application's New Document action.
    std::function<void()> newDocument;
    // Whether a bundle identifier can name an entry of "Aliases".
    std::function<bool(const QString& identifier)> isIndexableIdentifier;
    // The helper link in /Users/Shared; none without a helper in the bundle.
    std::function<kx::FileItem()> helperAlias;

    // This part of the program's table.
    static DocumentShellServices& instance();
    // Empties this part's slots (tests).
    static void reset();

    template <class Visit>
    static constexpr void forEachSlot(Visit&& visit)
    {
        visit("documentForApplication", [](auto& s) -> auto& { return s.documentForApplication; });
        visit("setDocumentForIdentifier", [](auto& s) -> auto& { return s.setDocumentForIdentifier; });
        visit("dataLastSourcesFolder", [](auto& s) -> auto& { return s.dataLastSourcesFolder; });
        visit("dataDocumentsFolder", [](auto& s) -> auto& { return s.dataDocumentsFolder; });
        visit("dataAliasesFolder", [](auto& s) -> auto& { return s.dataAliasesFolder; });
        visit("documentForApplicationName", [](auto& s) -> auto& { return s.documentForApplicationName; });
        visit("kestrix3Datafile", [](auto& s) -> auto& { return s.kestrix3Datafile; });
        visit("confirmPreviousImport", [](auto& s) -> auto& { return s.confirmPreviousImport; });
        visit("openDocument", [](auto& s) -> auto& { return s.openDocument; });
        visit("newDocument", [](auto& s) -> auto& { return s.newDocument; });
        visit("isIndexableIdentifier", [](auto& s) -> auto& { return s.isIndexableIdentifier; });
        visit("helperAlias", [](auto& s) -> auto& { return s.helperAlias; });
    }
};
