// The helper's build of the keychain listings: the shared listings, with the
// offered list's report of a keychain without identities going to the
// helper's run log under the key "certSort".
#pragma once

namespace kxhelper {

// Called once at the helper's start-up: the listings' report, and the
// document's signing services with the helper's bus-free teams.
void installKeychainVariants();

} // namespace kxhelper
