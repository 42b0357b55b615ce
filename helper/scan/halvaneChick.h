// The base of the processor's option objects (code signing, cleaning): a link
// back to the processor that owns them. The link does not keep the processor
// alive, so an option object that someone kept after its processor was
// released reads no parent instead of a dangling one.
#pragma once

#include <memory>

class halvaneProcessor;

class halvaneChick {
public:
    halvaneChick() = default;
    ~halvaneChick() = default;

    // The owning processor; null when none was set or it no longer exists.
    halvaneProcessor* parent() const;
    // Always makes a new link, also for null.
    void setParent(halvaneProcessor* processor);

private:
    std::weak_ptr<halvaneProcessor* const> mparent;
};
