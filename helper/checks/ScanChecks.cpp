/*
 * Forwards each call of the scan interface to a checker object built on the spot for the given
 * processor. The checker is a temporary that ends with the call, so it carries nothing over from
 * one call to the next, for example from permissionsReset to permissionsReset2. ScanChecks has no
 * fields either, so state that must last has to be kept outside these classes' instances.
 */
#include "helper/checks/ScanChecks.h"

#include "helper/checks/BundleCheck.h"
#include "helper/checks/ExecutableCheck.h"
#include "helper/checks/FrameworkCheck.h"
#include "helper/checks/LinkCheck.h"
#include "helper/checks/PermissionReset.h"

namespace kxhelper::checks {

void ScanChecks::checkPotentialBundle(halvaneProcessor& processor, kx::SQLiteRowSet& row, const QString& name)
{
    BundleCheck(processor).checkPotentialBundle(row, name);
}

void ScanChecks::checkBundle(halvaneProcessor& processor, kx::SQLiteRowSet& row, const QString& name)
{
    BundleCheck(processor).checkBundle(row, name);
}

void ScanChecks::checkFramework(halvaneProcessor& processor, kx::SQLiteRowSet& row, const QString& name)
{
    FrameworkCheck(processor).checkFramework(row, name);
}

void ScanChecks::checkExecutables(halvaneProcessor& processor)
{
    ExecutableCheck(processor).checkExecutables();
}

void ScanChecks::checkSymlinks(halvaneProcessor& processor)
{
    LinkCheck(processor).checkSymlinks();
}

void ScanChecks::executablesList(halvaneProcessor& processor)
{
    ExecutableCheck(processor).executablesList();
}

void ScanChecks::permissionsReset(halvaneProcessor& processor)
{
    PermissionReset(processor).permissionsReset();
}

void ScanChecks::permissionsReset2(halvaneProcessor& processor)
{
    PermissionReset(processor).permissionsReset2();
}

void installScanChecks()
{
    // The factory ignores the processor it is handed, since every method receives one as an
    // argument.
    halvaneScanChecks::setFactory([](halvaneProcessor&) { return std::make_unique<ScanChecks>(); });
}

} // namespace kxhelper::checks
