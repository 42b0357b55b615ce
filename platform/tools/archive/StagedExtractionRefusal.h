// The one form in which a StagedExtraction's staging (StagedExtraction.cpp)
// and its commit (StagedExtractionCommit.cpp) refuse an entry.
#pragma once

#include "platform/core/CLocale.h"
#include "platform/tools/archive/StagedExtraction.h"

namespace kx::archive {

inline Unexpected<StagedExtraction::Refusal> refuseStaged(const QString& entry, const QString& reason)
{
    return Unexpected<StagedExtraction::Refusal>(StagedExtraction::Refusal{entry, reason});
}

// BeneathRoot's failures begin with the name they were given.
inline Unexpected<StagedExtraction::Refusal> refuseWith(const QString& entry, const QString& error)
{
    const QString prefix = entry + QStringLiteral(": ");
    return refuseStaged(entry, error.startsWith(prefix) ? error.mid(prefix.size()) : error);
}

} // namespace kx::archive
