// The native open panel ("NSOpenPanel", a kind of "NSSavePanel"): the
// settings of one open panel, shown as a sheet on a window through the
// interaction service as the framework's OpenPanel value, and the chosen
// items read back afterwards as file URLs, in the order the panel answered
// them. Made by the class method "openPanel".
//
// Messages of its own: openPanel (class); the getters and setters of
// canChooseFiles, resolvesAliases, allowsMultipleSelection and
// canDownloadUbiquitousContents; URLs. Every file panel's messages
// (canChooseDirectories, showsHiddenFiles, prompt, message, title,
// directoryURL, allowedFileTypes, URL — the first chosen item —, isVisible,
// orderOut: and beginSheetModalForWindow:completionHandler:) are the save
// panel's, answered with this panel's settings. The save panel's own
// settings (name field, tags, accessory view) are not kept: an open panel has
// none of them here, and their messages answer nil.
#pragma once

#include "platform/foundation/Array.h"
#include "platform/foundation/Url.h"
#include "platform/ui/interaction/NativeSavePanel.h"
#include "platform/ui/interaction/OpenPanel.h"

class QWidget;

namespace kx::ui {

class NativeOpenPanel : public NativeSavePanel {
public:
    static const kx::ns::Class* nativeClass();
    // A new panel; the caller owns its one reference.
    static kx::ns::Ref<NativeOpenPanel> make();

    // The open panel's own settings (the rest are every file panel's).
    bool canChooseFiles() const { return m_canChooseFiles; }
    void setCanChooseFiles(bool can) { m_canChooseFiles = can; }
    bool resolvesAliases() const { return m_resolvesAliases; }
    void setResolvesAliases(bool resolves) { m_resolvesAliases = resolves; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    // The panel as the sheet shows it.
    OpenPanel shown() const;

    bool keepsSaveSettings() const override { return false; }
    // Strings only; an empty array reads as none set.
    kx::ns::Ref<kx::ns::Array> allowedFileTypes() const override;
    void setAllowedFileTypes(const kx::ns::Ref<kx::ns::Array>& types) override;

    // The chosen items once the user answered OK; empty before and after Cancel.
    kx::ns::Ref<kx::ns::Array> URLs() const;
    // The first of them; nil when there is none.
    kx::ns::Ref<kx::ns::Url> URL() const override;

    void beginSheetModalForWindow(QWidget* window, ModalCompletion completion) override;

private:
    NativeOpenPanel();

    bool m_canChooseFiles = OpenPanel().canChooseFiles;
    bool m_resolvesAliases = OpenPanel().resolvesAliases;
    bool m_allowsMultipleSelection = OpenPanel().allowsMultipleSelection;
    QStringList m_chosen;
};

} // namespace kx::ui
