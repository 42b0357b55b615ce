// The native save panel ("NSSavePanel"): the settings of one save panel, kept
// as the framework's SavePanel value, shown as a sheet on a window through the
// interaction service, and the answer read back afterwards (the chosen file,
// the extension switch, the tags). Made by the class method "savePanel".
//
// Messages: savePanel (class), the getters and setters of canChooseDirectories,
// canCreateDirectories, canSelectHiddenExtension, isExtensionHidden,
// directoryURL, message, showsHiddenFiles, nameFieldStringValue, title,
// allowedFileTypes, prompt, allowsOtherFileTypes, showsTagField, tagNames and
// accessoryView, then allowedContentTypes (the same type identifiers), URL,
// isVisible, orderOut: and
// beginSheetModalForWindow:completionHandler:, whose block is a
// ModalCompletion value. Arrays and URLs travel as Ref<Object> values; views
// and windows as handles.
//
// The open panel is a kind of save panel (NativeOpenPanel): it answers the
// messages every file panel has through this class, with its own answers
// where the two differ (the types it allows, the chosen items, the sheet),
// and keeps none of the save panel's own settings, whose messages answer nil
// on it.
#pragma once

#include "platform/foundation/Array.h"
#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Url.h"
#include "platform/ui/interaction/ModalCompletion.h"
#include "platform/ui/interaction/SavePanel.h"

#include <QMetaType>

#include <functional>

class QWidget;

namespace kx::ui {

class NativeSavePanel : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* nativeClass();
    // A new panel; the caller owns its one reference.
    static kx::ns::Ref<NativeSavePanel> make();
    static NativeSavePanel* fromObject(kx::ns::Object* object);

    // The settings as they will be shown (an open panel keeps the ones every
    // file panel has here, and its own beside them).
    const SavePanel& settings() const { return m_settings; }
    SavePanel& settings() { return m_settings; }
    bool canChooseDirectories() const { return m_canChooseDirectories; }
    void setCanChooseDirectories(bool can) { m_canChooseDirectories = can; }
    bool allowsOtherFileTypes() const { return m_allowsOtherFileTypes; }
    void setAllowsOtherFileTypes(bool allows) { m_allowsOtherFileTypes = allows; }
    // Whether the save panel's own settings (name field, extension switch,
    // tags, accessory view, other types) are kept; their messages answer nil
    // on a kind of panel that keeps none.
    virtual bool keepsSaveSettings() const { return true; }

    // Nil when the panel has no folder of its own yet.
    kx::ns::Ref<kx::ns::Url> directoryURL() const;
    // Only an existing folder changes the panel's.
    void setDirectoryURL(const kx::ns::Url* url);
    // Arrays of strings; nil reads as none set.
    virtual kx::ns::Ref<kx::ns::Array> allowedFileTypes() const { return m_allowedFileTypes; }
    virtual void setAllowedFileTypes(const kx::ns::Ref<kx::ns::Array>& types);
    kx::ns::Ref<kx::ns::Array> tagNames() const { return m_tagNames; }
    void setTagNames(const kx::ns::Ref<kx::ns::Array>& names);

    // The accessory view's handle (a live framework widget), 0 for none.
    kx::ns::Handle accessoryView() const;
    void setAccessoryView(kx::ns::Handle view) { m_accessoryView = view; }

    // The chosen file once the user answered OK; nil before and after Cancel.
    virtual kx::ns::Ref<kx::ns::Url> URL() const { return m_url; }
    bool isVisible() const { return m_visible; }

    // Shows the panel as a sheet on the window's top-level widget and returns
    // at once; the completion gets the response later, from the event loop,
    // at the event boundary. The panel keeps itself alive until then.
    virtual void beginSheetModalForWindow(QWidget* window, ModalCompletion completion);
    // Takes the panel off the screen (nothing to do once the sheet has ended).
    void orderOut() { m_visible = false; }

protected:
    // An instance of `cls`, NSSavePanel or a subclass of it.
    explicit NativeSavePanel(const kx::ns::Class* cls);
    void setVisible(bool visible) { m_visible = visible; }
    // The texts of an array's strings; other items give their description,
    // or are left out unless `describeOthers`.
    static QStringList texts(const kx::ns::Array* array, bool describeOthers);

private:

    SavePanel m_settings;
    bool m_canChooseDirectories = false;
    bool m_allowsOtherFileTypes = false;
    kx::ns::Ref<kx::ns::Array> m_allowedFileTypes;
    kx::ns::Ref<kx::ns::Array> m_tagNames;
    kx::ns::Handle m_accessoryView = 0;
    kx::ns::Ref<kx::ns::Url> m_url;
    bool m_visible = false;
};

} // namespace kx::ui
