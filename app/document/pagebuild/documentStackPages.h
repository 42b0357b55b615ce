// The settings pages of each stacked sidebar page (General, Provision
// Profiles, Capabilities, Packing), top to bottom, declared once.
#pragma once

#include "app/document/pagebuild/documentPageBuilder.h"

namespace documentStackPages {

// Empty for a page that stacks no settings pages.
const std::vector<documentPageBuilder::stackPage>& forPage(std::int64_t page);

} // namespace documentStackPages
