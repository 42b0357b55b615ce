// The red marker a settings page shows beside a field whose value is
// required but missing. Pages lay the field out to end just before the
// marker while it shows (position()), and over the marker's place while it
// is hidden.
//
// Hiding never takes the marker out of the framework's view tree: it only
// fades to transparent, so it can fade in again later.
#pragma once

#include "app/core/appkit/iconWell.h"

class requiredIcon : public iconWell {
public:
    requiredIcon();

    bool visible() const { return mvisible; }
    void visible(bool value);

    // Where the neighbouring field should end: 12 points before the marker
    // while it shows, the marker's right edge while it is hidden.
    virtual int position() const;

    // The red image every marker shares; nil until the first marker opens.
    static kx::ns::Object* sharedIcon();

    void Event_Open() override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<requiredIcon>(); }

private:
    bool mvisible = false;
};
