// The checks of the bundle's structure behind the interface the analysis run
// calls, and the operations of the run after the analysis that belong with
// them. installScanChecks() registers them for every new processor; the
// helper does it once at start-up.
#pragma once

#include "helper/scan/halvaneScanChecks.h"

namespace kxhelper::checks {

class ScanChecks : public halvaneScanChecks {
public:
    void checkPotentialBundle(halvaneProcessor& processor, kx::SQLiteRowSet& row, const QString& name) override;
    void checkBundle(halvaneProcessor& processor, kx::SQLiteRowSet& row, const QString& name) override;
    void checkFramework(halvaneProcessor& processor, kx::SQLiteRowSet& row, const QString& name) override;
    void checkExecutables(halvaneProcessor& processor) override;
    void checkSymlinks(halvaneProcessor& processor) override;
    void executablesList(halvaneProcessor& processor) override;
    void permissionsReset(halvaneProcessor& processor) override;
    void permissionsReset2(halvaneProcessor& processor) override;
};

// Every processor made after this call gets the checks.
void installScanChecks();

} // namespace kxhelper::checks
