// Links in the scanned item that code signing refuses: a symbolic link whose
// destination leaves what was scanned, and a Finder alias, which must become a
// symbolic link. On the way, files whose content the file tool did not
// recognise get the system's description of their type. Also the test of a
// framework's fixed links.
#pragma once

#include <QString>

class halvaneProcessor;

namespace kxhelper::checks {

class LinkCheck {
public:
    explicit LinkCheck(halvaneProcessor& processor) : m_hv(processor) {}

    void checkSymlinks();
    // A link at the relative path whose destination is `destination` (letter
    // case ignored): a missing one is to be added, anything else there is to
    // be replaced and is set to be ignored (a code-16 entry for no row).
    void symlinkValidate(const QString& path, const QString& destination);

private:
    bool checkLinksLeavingScan();
    void checkAliases();

    halvaneProcessor& m_hv;
};

} // namespace kxhelper::checks
