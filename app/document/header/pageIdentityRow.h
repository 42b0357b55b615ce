// Lets the settings pages host the header's certificate row: fills the
// pages' identity-row slot with identitySelectorv13Row. Called once from the
// program's wiring list (and by page tests).
#pragma once

namespace pageIdentityRow {

void install();

} // namespace pageIdentityRow
