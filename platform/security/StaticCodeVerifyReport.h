// What `codesign --verify` prints and exits with for a list of items: per
// item "<path>: valid on disk" and "<path>: satisfies its Designated
// Requirement" (from one -v up; silent without), or the failure's text with
// its detail lines ("In architecture:", "In subcomponent:", "file modified:"),
// printed at any verbosity. --deep validates nested code too and, from -vv
// up, prints "--prepared:<path>" and "--validated:<path>" for each nested
// item; --strict adds the strict checks. Exit 0 when every item passes, 1
// when one is invalid, 3 when all are valid but a requirement is not met.
#pragma once

#include "platform/security/Requirement.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kx::codesign {

struct VerifyOptions {
    int verbosity = 0;          // the number of -v
    bool deep = false;
    bool strict = false;
    // -R: an explicit requirement, checked instead of reporting the designated one.
    std::optional<Requirement> requirement;
};

struct ToolReport {
    QStringList lines;          // stderr, in order
    int exitCode = 0;
};

// The validation flags codesign passes for these options.
std::uint32_t verifyFlags(const VerifyOptions& options);

ToolReport codesignVerify(const QStringList& paths, const VerifyOptions& options);

} // namespace kx::codesign
