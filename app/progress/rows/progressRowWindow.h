// What a progress row needs of the document window it stands in: the job
// record's window link (its log), whether the window is busy, the document
// whose submission section names the account, and the window's native
// sharing delegate. Document windows register themselves here for their
// framework window; a row finds its host through the window that holds it.
#pragma once

#include "app/controls/small/windowLog.h"
#include "app/progress/jobs/ProgressLinks.h"

#include <cstdint>
#include <memory>

class kestrixDocument;

namespace kx::ui {
class Window;
}

class progressRowWindow : public kxdProgressWindow {
public:
    // The window's whole log (the rows also reset its timer and hand it to
    // the package tools window); null when it has none.
    windowLog* log() override = 0;
    // The busy indicator counts running work.
    virtual bool isBusy() const = 0;
    // The window's document; null when it has none.
    virtual std::shared_ptr<kestrixDocument> document() const = 0;
    // The native delegate handle for sharing services started from the window; 0: none.
    virtual std::int64_t sharingDelegate() const = 0;
};

namespace progressRowWindows {

// Registers (or, with null, removes) the host of a framework window.
void setHost(const kx::ui::Window* window, std::shared_ptr<progressRowWindow> host);
// The host registered for the window; null when none.
std::shared_ptr<progressRowWindow> host(const kx::ui::Window* window);

} // namespace progressRowWindows
