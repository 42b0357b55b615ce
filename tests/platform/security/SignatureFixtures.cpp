#include "SignatureFixtures.h"

#include "tests/support/Fixtures.h"

#include <QFile>
#include <QtEndian>

#include <stdexcept>

namespace sigtest {

namespace {

std::uint32_t be32(const QByteArray& b, qsizetype at) { return qFromBigEndian<std::uint32_t>(b.constData() + at); }
std::uint32_t le32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<std::uint32_t>(b.constData() + at); }
std::uint64_t le64(const QByteArray& b, qsizetype at) { return qFromLittleEndian<std::uint64_t>(b.constData() + at); }

} // namespace

SignedSlice arm64Slice(const QString& fixture)
{
    QFile file(kxtest::fixture(fixture));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open fixture " + fixture.toStdString());
    QByteArray bytes = file.readAll();
    SignedSlice result;
    result.name = fixture;
    if (be32(bytes, 0) == 0xCAFEBABE) {
        const std::uint32_t count = be32(bytes, 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            const qsizetype entry = 8 + 20 * qsizetype(i);
            if (be32(bytes, entry) == 0x0100000C)
                bytes = bytes.mid(be32(bytes, entry + 8), be32(bytes, entry + 12));
        }
    }
    if (le32(bytes, 0) != 0xFEEDFACF || le32(bytes, 4) != 0x0100000C)
        throw std::runtime_error("not an arm64 Mach-O: " + fixture.toStdString());
    result.slice = bytes;
    const std::uint32_t ncmds = le32(bytes, 16);
    qsizetype at = 32;
    for (std::uint32_t i = 0; i < ncmds; ++i) {
        const std::uint32_t cmd = le32(bytes, at);
        if (cmd == 0x1D) {
            result.dataoff = le32(bytes, at + 8);
            result.datasize = le32(bytes, at + 12);
        } else if (cmd == 0x19 && bytes.mid(at + 8, 6) == "__TEXT") {
            result.textFileSize = le64(bytes, at + 48);
        }
        at += le32(bytes, at + 4);
    }
    if (!result.datasize)
        throw std::runtime_error("no LC_CODE_SIGNATURE in " + fixture.toStdString());
    return result;
}

} // namespace sigtest
