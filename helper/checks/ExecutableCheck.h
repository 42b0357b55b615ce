// The processor architectures of the Mach-O files against the ones the
// document allows for its channel: a file without an allowed slice is deleted
// (or, for a bundle's own executable, reported as critical), a file with some
// slices to drop is thinned. Architecture names stay as the listing stored
// them (x86_64, i386, PPC, ARM32, ARM64); the document's lists use another
// letter case, so every search ignores it.
#pragma once

#include <QString>

class halvaneProcessor;

namespace kxhelper::checks {

class ExecutableCheck {
public:
    explicit ExecutableCheck(halvaneProcessor& processor) : m_hv(processor) {}

    void checkExecutables();
    // One "Mach-O" log line per Mach-O row: architectures, path, action and
    // entitlement choice.
    void executablesList();

private:
    halvaneProcessor& m_hv;
};

} // namespace kxhelper::checks
