// Feeds arbitrary text to the requirement compiler, as one requirement and as
// a set; what compiles is written as text and bytes and read back. Nothing may
// crash, hang or recurse without bound.

#include "platform/security/RequirementCompiler.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::codesign;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto requirement = RequirementCompiler::compile(text);
    if (requirement) {
        (void)RequirementCompiler::compile(requirement->toText());
        (void)Requirement::parse(requirement->serialize());
    }
    auto set = RequirementCompiler::compileSet(text);
    if (set)
        (void)RequirementSet::parse(set->serialize());
    return 0;
}
