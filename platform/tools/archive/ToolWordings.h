// What the packing stand-ins print, in one table: the real tools' lines as
// far as public captures show them (believed, not verified), and our own
// builders' lines. "%1"… are filled in order.
#pragma once

namespace kx::archive::wording {

// productbuild
inline constexpr const char* kProductbuildUsage =
    "Usage: productbuild --component <component-path> <install-path> [--sign <identity>] <product-output-path>\n";
inline constexpr const char* kAddingComponent = "productbuild: Adding component at %1\n";
inline constexpr const char* kSigningProduct = "productbuild: Signing product with identity \"%1\" from keychain %2\n";
inline constexpr const char* kAddingCertificate = "productbuild: Adding certificate \"%1\"\n";
inline constexpr const char* kWroteProduct = "productbuild: Wrote product to %1\n";
inline constexpr const char* kNoInstallerIdentity =
    "productbuild: error: Cannot write product to \"%1\". (Could not find appropriate signing identity for \"%2\". "
    "An installer signing identity (not an application signing identity) is required for signing flat-style products.)\n";
inline constexpr const char* kCannotWriteProduct = "productbuild: error: Cannot write product to \"%1\". (%2)\n";

// The disk-image builders (our own stand-ins)
inline constexpr const char* kBuilderCreating = "Creating %1\n";
inline constexpr const char* kBuilderFailed = "%1: error: %2\n";

} // namespace kx::archive::wording
