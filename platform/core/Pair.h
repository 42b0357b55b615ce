// Two values held together, as the framework's pair (left : right). Lists of
// pairs carry ordered key–value settings.
#pragma once

#include "platform/core/Variant.h"

namespace kx {

struct Pair {
    Variant left;
    Variant right;
};

} // namespace kx
