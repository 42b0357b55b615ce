// A child-process shell that carries the object its completion handler
// needs (the job queue keeps a submission's archive job in it).
#pragma once

#include "platform/core/Shell.h"
#include "platform/core/Variant.h"

class shellWithTag : public kx::Shell {
public:
    using kx::Shell::Shell;
    kx::Variant tag;
};
