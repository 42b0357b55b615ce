// Who controls the preview panel: the panel asks the responders from the
// focused view up to its window whether they accept control
// (acceptsPreviewPanelControl:, through the classes' method tables, where a
// program adds the method), and the first that does is sent
// beginPreviewPanelControl: when the panel shows and endPreviewPanelControl:
// when it closes. Native windows and the window, text, canvas, scroll and
// list views are asked; views of other classes are passed over.
#pragma once

#include "platform/foundation/Runtime.h"

class QWidget;

namespace kx::ui {

class PreviewPanelControl {
public:
    // The first responder from `focus` (nullptr: the application's focus
    // widget, else its active window) up to its window that accepts control
    // of the panel; 0 when none does.
    static kx::ns::Handle findController(kx::ns::Handle panel, QWidget* focus = nullptr);
    // Finds the controller and sends it beginPreviewPanelControl:; answers it (0: none).
    static kx::ns::Handle begin(kx::ns::Handle panel, QWidget* focus = nullptr);
    // Sends endPreviewPanelControl: to the controller begin answered, if it
    // still lives.
    static void end(kx::ns::Handle controller, kx::ns::Handle panel);
};

} // namespace kx::ui
