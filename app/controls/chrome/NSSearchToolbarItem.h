// A native toolbar item showing a search field: the system's search toolbar
// item where it has one (macOS 11 and later), else a plain toolbar item whose
// view is the field. The wrapper holds one reference to the item; a toolbar
// given the item takes its own, so the item outlives the wrapper there. The
// field is not retained.
#pragma once

#include "shared/bridge/OSObject.h"

#include "platform/foundation/Runtime.h"

#include <QString>

class NSSearchToolbarItem : public Foundation::OSObject {
public:
    NSSearchToolbarItem(kx::ns::Object* handle, bool retain) : OSObject(handle, retain) {}
    NSSearchToolbarItem(const QString& identifier, const QString& label);

    // The native item, for handing to the toolbar.
    kx::ns::Handle itemHandle() const;

    void searchField(kx::ns::Handle field);
    QString label() const;
    void label(const QString& text);
};
