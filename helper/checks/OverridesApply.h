// The document's per-item choices written onto the scanned rows after the
// checks, so they win over what the checks decided. Each pair acts on the row
// as the earlier pairs left it.
#pragma once

#include "helper/checks/halvaneOverride.h"

#include <QString>

class halvaneProcessor;

namespace kxhelper::checks {

class OverridesApply {
public:
    explicit OverridesApply(halvaneProcessor& processor) : m_hv(processor) {}

    // Always "0:Overrides Applied": an unknown item is reported (an error
    // record with -IDE, a log line otherwise) and passed over.
    QString overridesApply(const halvaneOverrideList& overrides);

private:
    halvaneProcessor& m_hv;
};

} // namespace kxhelper::checks
