// The helper's standard output as the engine runner reads it: whole lines put
// together from the pieces each read brings, then sorted by tag with their
// values unescaped. The protocol is the helper's as well, so both programs
// take it from one library; the runner uses it under its own names.
#pragma once

#include "shared/protocol/HelperLine.h"
#include "shared/protocol/HelperLineAssembler.h"

namespace workplace {

using helperline::classifyHelperLine;
using helperline::HelperLine;
using helperline::HelperLineAssembler;

} // namespace workplace
