// The layout code signing needs in an application-style bundle: only a
// Contents folder at the top, an Info.plist naming the executable, that
// executable in Contents/MacOS, only code in Contents/MacOS and a Resources
// folder. The check ties the main executable to its bundle (action 1) and then
// lets the bundle claim its nested code. Also the probes the framework check
// shares, and the settling of "mxo" folders that may be executable bundles.
#pragma once

#include <QString>

class halvaneProcessor;

namespace kx {
class SQLiteRowSet;
}

namespace kxhelper::checks {

class BundleCheck {
public:
    explicit BundleCheck(halvaneProcessor& processor) : m_hv(processor) {}

    // The row (item type 5) becomes a bundle (3) when it has a MacOS folder
    // and its Info.plist names an executable that was listed, else a package (2).
    void checkPotentialBundle(kx::SQLiteRowSet& row, const QString& name);
    // The row is of item type 3; the row set stays where it is.
    void checkBundle(kx::SQLiteRowSet& row, const QString& name);

    // A row at the path whose display type is "Folder".
    bool folderValidate(const QString& path);
    // The row's id when the item exists with the display type; 0 otherwise
    // (a wrong type is logged). A row found only by ignoring letter case gets
    // a fix that asks for the requested name.
    qint64 itemValidate(const QString& path, const QString& displayType);
    // Reports everything in the folder that is not code, a folder or a link.
    void checkFolderForNonExecutables(const QString& folder);

private:
    halvaneProcessor& m_hv;
};

} // namespace kxhelper::checks
