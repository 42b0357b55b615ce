// The helper's build of the keychain listings: the shared listings, with the
// offered list's report of a keychain without identities going to the
// helper's run log under the key "certSort".
#pragma once

namespace kxhelper {

// Called once at the helper's start-up.
void installKeychainVariants();

} // namespace kxhelper
