#include "app/pages/base/identityRowSlot.h"

#include "platform/ui/controls/Control.h"

namespace identityRowSlot {

namespace {

Maker& slot()
{
    static Maker maker;
    return maker;
}

} // namespace

void install(Maker maker)
{
    slot() = std::move(maker);
}

bool installed()
{
    return bool(slot().make);
}

std::unique_ptr<kx::ui::Control> make(const Look& look)
{
    return slot().make ? slot().make(look) : nullptr;
}

void setIdentity(kx::ui::Control& row, const std::shared_ptr<certificateProxy>& identity)
{
    if (slot().setIdentity)
        slot().setIdentity(row, identity);
}

std::shared_ptr<certificateProxy> identity(const kx::ui::Control& row)
{
    return slot().identity ? slot().identity(row) : nullptr;
}

} // namespace identityRowSlot
