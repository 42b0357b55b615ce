// Feeds arbitrary bytes to the code-signature readers: as an embedded
// signature (then written back and re-read, and checked against itself as the
// code), and to each blob reader on its own, selected by the first byte.
// Nothing may crash, hang, or allocate from an unchecked count.

#include "platform/security/CodeResources.h"
#include "platform/security/CodeSignature.h"
#include "platform/security/CodeSignatureCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kx::codesign;
    if (size == 0)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 6) {
    case 0: {
        auto signature = CodeSignature::parse(bytes);
        if (signature) {
            auto again = CodeSignature::parse(signature->superBlob().serialize());
            (void)again;
            (void)verifySignatureBlobs(*signature, bytes, std::nullopt);
            for (const auto& d : signature->codeDirectories())
                (void)CodeDirectory::parse(d.directory.serialize());
        }
        break;
    }
    case 1: {
        auto cd = CodeDirectory::parse(bytes);
        if (cd) {
            (void)CodeDirectory::parse(cd->serialize({16, 24}));
            (void)verifyCodePages(*cd, bytes);
        }
        break;
    }
    case 2: {
        auto set = RequirementSet::parse(bytes);
        if (set) {
            (void)RequirementSet::parse(set->serialize());
            for (const auto& entry : set->entries())
                (void)entry.requirement.toText();
        }
        break;
    }
    case 3: {
        auto requirement = Requirement::parse(bytes);
        if (requirement)
            (void)requirement->toText();
        break;
    }
    case 4: {
        auto der = EntitlementsDer::decode(bytes);
        if (der)
            (void)EntitlementsDer::encode(der->get());
        break;
    }
    default: {
        auto seal = CodeResources::parse(bytes);
        if (seal) {
            (void)seal->serialize();
            for (const auto& [path, entry] : seal->files2.asKeyValueRange())
                (void)CodeResources::matchingRule(seal->rules2, path);
        }
        break;
    }
    }
    return 0;
}
