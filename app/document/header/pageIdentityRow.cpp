/*
 * Fills the pages' identity-row slot with three functions that build an identitySelectorv13Row,
 * give it an identity and read that back, so the callers handle it as a plain kx::ui::Control.
 */
#include "app/document/header/pageIdentityRow.h"

#include "app/document/header/identitySelectorv13Row.h"
#include "app/pages/base/identityRowSlot.h"

namespace pageIdentityRow {

void install()
{
    identityRowSlot::Maker maker;
    maker.make = [](const identityRowSlot::Look& look) -> std::unique_ptr<kx::ui::Control> {
        auto row = std::make_unique<identitySelectorv13Row>();
        row->defaultLabel = look.defaultLabel;
        row->showFullnames = look.showFullnames;
        row->nameFirst = look.nameFirst;
        row->setShrinkStatus(look.shrinkStatus);
        row->setSelected(look.selected);
        // Comes last, so that one update sees every value taken from the look.
        row->update();
        return row;
    };
    maker.setIdentity = [](kx::ui::Control& row, const std::shared_ptr<certificateProxy>& identity) {
        if (auto* made = dynamic_cast<identitySelectorv13Row*>(&row))
            made->setIdentity(identity);
    };
    maker.identity = [](const kx::ui::Control& row) -> std::shared_ptr<certificateProxy> {
        const auto* made = dynamic_cast<const identitySelectorv13Row*>(&row);
        // A control of another type yields null here, just as setIdentity leaves such a control
        // alone.
        return made ? made->identity() : nullptr;
    };
    identityRowSlot::install(std::move(maker));
}

} // namespace pageIdentityRow
