// NSWindowController: the controller that ties a native window to a
// document. Made with alloc and initWithWindow:; a window holds its
// controller once given it with setWindowController:, which every window
// handle answers, as it answers windowController.
//
// Messages: initWithWindow:, window, document, setDocument:.
#pragma once

#include "platform/foundation/NativeObject.h"

namespace kx::ui::appkit {

class NSWindowController : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static kx::ns::Ref<NSWindowController> make(kx::ns::Handle window);
    static NSWindowController* fromHandle(kx::ns::Handle handle);

    kx::ns::Handle window() const { return m_window; }
    void setWindow(kx::ns::Handle window) { m_window = window; }
    // The document's handle, 0 for none.
    kx::ns::Handle document() const { return m_document; }
    void setDocument(kx::ns::Handle document) { m_document = document; }

    // The controller a window was given with setWindowController:; nil for none.
    static NSWindowController* ofWindow(kx::ns::Handle window);
    static void setOfWindow(kx::ns::Handle window, const kx::ns::Ref<NSWindowController>& controller);

protected:
    explicit NSWindowController(const kx::ns::Class* cls) : NativeObject(cls) {}

private:
    kx::ns::Handle m_window = 0;
    kx::ns::Handle m_document = 0;
};

// The class, its messages and the window's windowController,
// setWindowController:, subtitle and setSubtitle: (once; objectClass()
// installs them).
void installWindowControllerMessages();

} // namespace kx::ui::appkit
