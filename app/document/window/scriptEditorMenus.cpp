// The window's bindings to the shared menu bar, the item accessors and the
// enabling rules.
#include "app/document/window/scriptEditorV4RG2.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/core/services/sharedStrings.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"

#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/MenuResponder.h"

// ---- item accessors ----

const std::vector<const char*>& scriptEditorV4RG2::barItems::names()
{
#define KX_DOCUMENT_BAR_ITEM_NAME(name) #name,
    static const std::vector<const char*> all{KX_DOCUMENT_BAR_ITEMS(KX_DOCUMENT_BAR_ITEM_NAME)};
#undef KX_DOCUMENT_BAR_ITEM_NAME
    return all;
}

kx::ui::MenuItem* scriptEditorV4RG2::barItems::find(const char* name) const
{
    return m_bar ? m_bar->findByName(QString::fromLatin1(name)) : nullptr;
}

scriptEditorV4RG2::barItems scriptEditorV4RG2::menuItems() const
{
    return barItems(menuBar());
}

// ---- bindings ----

void scriptEditorV4RG2::AddMenuHandlers()
{
    using command = bool (scriptEditorV4RG2::*)();
    struct binding {
        const char* name;
        command handler;
    };
    // The bar matches names without regard to letter case: `viewWrappingLog`
    // answers the item ViewWrappingLog.
    static const binding bindings[] = {
        {"FileClose", &scriptEditorV4RG2::FileClose},
        {"FileSave", &scriptEditorV4RG2::FileSave},
        {"FileSaveAs", &scriptEditorV4RG2::FileSaveAs},
        {"EditEditEntitlements", &scriptEditorV4RG2::EditEditEntitlements},
        {"EditEditInfoplist", &scriptEditorV4RG2::EditEditInfoplist},
        {"EditEditinheritedentitlements", &scriptEditorV4RG2::EditEditinheritedentitlements},
        {"FileShowinFinder", &scriptEditorV4RG2::FileShowinFinder},
        {"EditAdvancedOptions", &scriptEditorV4RG2::EditAdvancedOptions},
        {"viewWrappingLog", &scriptEditorV4RG2::viewWrappingLog},
        {"EditDebuggingEntitlements", &scriptEditorV4RG2::EditDebuggingEntitlements},
        {"viewlastWrappingSessionLog", &scriptEditorV4RG2::viewlastWrappingSessionLog},
        {"viewDebugLog", &scriptEditorV4RG2::viewDebugLog},
        {"HelpContactTarnwellforsupportorFeedback", &scriptEditorV4RG2::HelpContactTarnwellforsupportorFeedback},
        {"FileMovefileto", &scriptEditorV4RG2::FileMovefileto},
        {"FileRename", &scriptEditorV4RG2::FileRename},
        {"fileDuplicate", &scriptEditorV4RG2::fileDuplicate},
        {"EditDumpHalvaneLightDatabase", &scriptEditorV4RG2::EditDumpHalvaneLightDatabase},
        {"FileWrapApplication", &scriptEditorV4RG2::FileWrapApplication},
        {"viewClearResults", &scriptEditorV4RG2::viewClearResults},
        {"ViewNotarizationHistory", &scriptEditorV4RG2::ViewNotarizationHistory},
    };
    for (const binding& entry : bindings) {
        const command handler = entry.handler;
        menuHandlers().add(QString::fromLatin1(entry.name), [this, handler](kx::ui::MenuItem&) { return (this->*handler)(); });
    }
}

// ---- enabling ----

namespace {

void enable(kx::ui::MenuItem* item)
{
    if (item)
        item->setEnabled(true);
}

void caption(kx::ui::MenuItem* item, const QString& text)
{
    if (item && item->Text() != text)
        item->setText(text);
}

} // namespace

void scriptEditorV4RG2::Event_EnableMenuItems()
{
    // The rules read the document, the window and the keyboard afresh; they
    // enable and caption, the bar has already disabled what is not automatic.
    // Without a document only the dump and the log can be enabled.
    const barItems items = menuItems();
    const std::shared_ptr<kestrixDocument> document = mdocument;

    if (document && !document->file().isNull())
        enable(items.FileShowinFinder());
    caption(items.FileShowinFinder(), sharedStrings::kCaptionShowInFinder());

    if (mmode != documentEditor) {
        caption(items.ViewWrappingLog(), QStringLiteral("Log"));
    } else {
        caption(items.ViewWrappingLog(), QStringLiteral("Current Wrapping Log"));
        if (document) {
            // The two file probes of a refresh: a known path is not enough.
            const kx::FileItem previous = document->logFilePreviousSession();
            if (!previous.isNull() && previous.exists())
                enable(items.ViewLastWrappingSessionLog());
            const kx::FileItem debug = document->logFileDebugging();
            if (!debug.isNull() && debug.exists())
                enable(items.ViewDebugLog());
            for (kx::ui::MenuItem* item :
                 {items.FileRename(), items.FileDuplicate(), items.FileMovefileto(), items.FileSave(), items.FileSaveAs(),
                  items.EditAdvancedOptions(), items.EditDebuggingEntitlements(), items.EditEditEntitlements(),
                  items.EditEditInfoplist(), items.EditEditinheritedentitlements()})
                enable(item);
            // Whether the account still exists is the command's question.
            if (document->submission() && !document->submission()->appleAccountID().isEmpty())
                enable(items.ViewNotarizationHistory());
            if (!busyIndicator().isBusy())
                enable(items.ViewClearResults());
        }
    }

    // The dump is there only with Option held. The bar enables it by itself
    // (the window answers its name), so here it is enabled exactly while the
    // reader holds a database: without one there is nothing to dump.
    if (kx::ui::MenuItem* dump = items.EditDumpHalvaneLightDatabase()) {
        const bool option = kx::ui::InputState::optionKey();
        dump->setVisible(option);
        if (option)
            dump->setEnabled(halvaneLight1().database() != nullptr);
    }

    if (document && document->sourceApp)
        enable(items.FileWrapApplication());

    if (log() && log()->hasData())
        enable(items.ViewWrappingLog());

    kx::ui::Window::Event_EnableMenuItems();
}
