// The claim of nested code by its bundle. Bundles are checked from the highest
// row id down, and a folder is always listed before what it holds, so an inner
// bundle claims its own contents before the bundle around it sees them; a
// claim needs bundleID 0, so each row is claimed once, by its nearest checked
// bundle. Claimed code is signed on its own (action 2) with the inherited
// entitlements; plain files only learn their bundle.
#pragma once

#include <QString>

class halvaneProcessor;

namespace kxhelper::checks {

class NestedCodeClaim {
public:
    explicit NestedCodeClaim(halvaneProcessor& processor) : m_hv(processor) {}

    // Mach-O files and bundles below the bundle (relative path without a
    // trailing "/") that no bundle has claimed and that are still to process;
    // with checkPlacement, a misplaced item gets a warning (code 32) and is
    // claimed all the same.
    void bundleGatherNestedExecutables(const QString& bundlePath, qint64 bundleID, bool checkPlacement);
    // Plain files below the bundle get its id, nothing else. The flag is kept
    // for the callers and changes nothing.
    void bundleGatherNestedFiles(const QString& bundlePath, qint64 bundleID, bool unused);
    // One Language attribute on the bundle's row per language pack directly
    // in the folder.
    void bundleGatherLanguages(qint64 bundleID, const QString& resourcesPath);

private:
    halvaneProcessor& m_hv;
};

} // namespace kxhelper::checks
