// Test-only: finds the code signature ld64.lld wrote into the fixture kit's
// arm64 files (thin, or the arm64 slice of a universal file). Just enough of a
// Mach-O walk for the tests; the product's Mach-O reader lives elsewhere.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace sigtest {

struct SignedSlice {
    QString name;
    QByteArray slice;               // the whole Mach-O slice
    std::uint64_t dataoff = 0;      // LC_CODE_SIGNATURE
    std::uint64_t datasize = 0;
    std::uint64_t textFileSize = 0; // __TEXT filesize
    QByteArray signature() const { return slice.mid(static_cast<qsizetype>(dataoff), static_cast<qsizetype>(datasize)); }
};

// Throws std::runtime_error when the fixture is not a signed arm64 Mach-O.
SignedSlice arm64Slice(const QString& fixture);

} // namespace sigtest
