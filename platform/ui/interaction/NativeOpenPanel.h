// The native open panel ("NSOpenPanel", a kind of "NSSavePanel"): the
// settings of one open panel, kept as the framework's OpenPanel value, shown
// as a sheet on a window through the interaction service, and the chosen
// items read back afterwards as file URLs, in the order the panel answered
// them. Made by the class method "openPanel".
//
// Messages: openPanel (class); the getters and setters of
// canChooseDirectories, canChooseFiles, resolvesAliases,
// allowsMultipleSelection, canDownloadUbiquitousContents, showsHiddenFiles,
// prompt, message, title, directoryURL and allowedFileTypes; URLs, URL (the
// first of them), isVisible, orderOut: and
// beginSheetModalForWindow:completionHandler:, whose block is a
// ModalCompletion value. The save panel's own settings (name field, tags,
// accessory view) are not kept: an open panel has none of them here.
#pragma once

#include "platform/foundation/Array.h"
#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Url.h"
#include "platform/ui/interaction/NativeSavePanel.h"
#include "platform/ui/interaction/OpenPanel.h"

class QWidget;

namespace kx::ui {

class NativeOpenPanel : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* nativeClass();
    // A new panel; the caller owns its one reference.
    static kx::ns::Ref<NativeOpenPanel> make();

    const OpenPanel& settings() const { return m_settings; }
    OpenPanel& settings() { return m_settings; }

    // Nil when the panel has no folder of its own yet.
    kx::ns::Ref<kx::ns::Url> directoryURL() const;
    // Only an existing folder changes the panel's.
    void setDirectoryURL(const kx::ns::Url* url);

    // The chosen items once the user answered OK; empty before and after Cancel.
    kx::ns::Ref<kx::ns::Array> URLs() const;
    bool isVisible() const { return m_visible; }

    // Shows the panel as a sheet on the window's top-level widget and returns
    // at once; the completion gets the response later, from the event loop,
    // at the event boundary. The panel keeps itself alive until then.
    void beginSheetModalForWindow(QWidget* window, ModalCompletion completion);
    void orderOut() { m_visible = false; }

private:
    NativeOpenPanel();

    OpenPanel m_settings;
    QStringList m_chosen;
    bool m_visible = false;
};

} // namespace kx::ui
