// The checks of the bundle's structure as the analysis run calls them. The
// checks live apart from the scan database; they install a factory here at
// start-up, and each new processor gets its own instance. Every operation
// has an empty default, so a processor without checks (or a test double that
// overrides a few) still runs the rest of the analysis.
#pragma once

#include "platform/core/SQLiteRowSet.h"

#include <QString>

#include <functional>
#include <memory>

class halvaneProcessor;

class halvaneScanChecks {
public:
    using Factory = std::function<std::unique_ptr<halvaneScanChecks>(halvaneProcessor& processor)>;

    virtual ~halvaneScanChecks() = default;

    // `row` is positioned on a files row of item type 5 (potential bundle) or
    // 3 (bundle or framework); `name` is the row's name.
    virtual void checkPotentialBundle(halvaneProcessor&, kx::SQLiteRowSet& /*row*/, const QString& /*name*/) {}
    virtual void checkBundle(halvaneProcessor&, kx::SQLiteRowSet& /*row*/, const QString& /*name*/) {}
    virtual void checkFramework(halvaneProcessor&, kx::SQLiteRowSet& /*row*/, const QString& /*name*/) {}
    virtual void checkExecutables(halvaneProcessor&) {}
    virtual void checkSymlinks(halvaneProcessor&) {}

    // Operations of the run after the analysis that belong with the checks.
    virtual void executablesList(halvaneProcessor&) {}
    virtual void permissionsReset(halvaneProcessor&) {}
    virtual void permissionsReset2(halvaneProcessor&) {}

    // The factory every new processor asks; an empty one gives no checks.
    static void setFactory(Factory factory);
    static std::unique_ptr<halvaneScanChecks> make(halvaneProcessor& processor);
};
