// The code object of a file, bundle or disk image on disk. Its validity check
// is the static one; everything else is the base's.
#pragma once

#include "shared/signing/SecCode.h"

#include "platform/core/FileItem.h"

namespace Security {

class SecStaticCode : public SecCode {
public:
    using SecCode::SecCode;

    // A new code object, or nullptr when the item cannot be opened as code.
    // A none item raises NilObjectException.
    static std::unique_ptr<SecStaticCode> createWithPath(const kx::FileItem& file);

    std::uint32_t checkValidity(std::uint32_t flags) override;
};

} // namespace Security
