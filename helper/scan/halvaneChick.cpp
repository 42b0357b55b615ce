/*
 * Resolves the parent through a weak token, so the link reads null once the processor's token has
 * expired.
 */
#include "helper/scan/halvaneChick.h"

#include "helper/scan/halvaneProcessor.h"

halvaneProcessor* halvaneChick::parent() const
{
    const std::shared_ptr<halvaneProcessor* const> target = mparent.lock();
    return target ? *target : nullptr;
}

void halvaneChick::setParent(halvaneProcessor* processor)
{
    mparent = processor ? processor->lifeToken() : std::weak_ptr<halvaneProcessor* const>();
}
