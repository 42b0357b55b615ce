// Makes room for a signature in one thin Mach-O and puts it there.
//
// The signature always ends the slice, inside __LINKEDIT. A slice that has one
// is cut at its dataoff (nothing else moves: the signature is last); a slice
// without one gets a 16-byte LC_CODE_SIGNATURE in the padding after its load
// commands and its signature at the next 16-byte boundary after __LINKEDIT.
// The CodeDirectory hashes the load commands, so the size is reserved (and the
// commands patched) before anything is hashed; the signature written later may
// be shorter than the room and is then followed by zeros, as codesign leaves it.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/MachOSliceLayout.h"

#include <QByteArray>

#include <cstdint>

namespace kx::codesign {

class MachOSignatureWriter {
public:
    struct Prepared {
        QByteArray slice;                 // the code, then `reserve` zero bytes
        std::uint32_t signatureOffset = 0; // = the CodeDirectory's codeLimit
        std::uint32_t reserve = 0;
        MachOSliceLayout layout;          // of the prepared slice
    };

    static Expected<Prepared> prepare(QByteArrayView slice, const MachOSliceLayout& layout, std::uint32_t reserve);
    // Writes `signature` into the reserved room; fails when it does not fit.
    static Expected<QByteArray> embed(const Prepared& prepared, QByteArrayView signature);
};

} // namespace kx::codesign
