// codesign -d: the lines the real tool prints about a signature, on stderr,
// by verbosity (see the table in the code). Display reads, it never checks:
// code changed after signing still displays and exits 0.
#pragma once

#include <QString>

#include <optional>

namespace kx::tools::codesign {

struct DisplayRequest {
    int verbosity = 0;
    std::optional<QString> requirementsOutput;   // "-" prints the requirements to stdout
    std::optional<QString> entitlementsOutput;   // "-" or ":-" prints the entitlements to stdout
};

// Prints one item; the exit status (0, or 1 when it cannot be displayed).
int displayItem(const QString& path, const DisplayRequest& request);

} // namespace kx::tools::codesign
