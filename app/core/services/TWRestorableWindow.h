// The interface of windows whose state is kept across launches: at every
// deactivation of the application (and at quit when the system keeps windows)
// their frame, title, class identifier, shown file and contents go to the
// window-restoration state file, and they come back at the next launch.
#pragma once

#include "platform/core/JSONItem.h"

#include <QString>

class TWRestorableWindow {
public:
    virtual ~TWRestorableWindow() = default;
    // The window's own state, stored as the entry's "contents"; none stores null.
    virtual kx::JSONItem storeData() = 0;
    // A fixed name for the window's class.
    virtual QString classIdentifier() = 0;
    // `contents` is none when the stored value was null. Setting `declined`
    // (false on entry) refuses the restoration.
    virtual void restoreData(const kx::JSONItem& contents, bool& declined) = 0;
    // True keeps the window out of the state file.
    virtual bool doNotRestore() = 0;
};
