// The stapled ticket of a flat package, read back from a real product archive
// (the productbuild stand-in's) with one field of the trailer or header
// changed per case: only a whole, well-formed trailer yields a ticket, and the
// digest that stands for the package ignores what is appended.
#include "tests/platform/tools/notary/NotaryFixture.h"

#include "platform/security/NotarizationTicket.h"

#include <QCryptographicHash>

namespace {

using namespace notarytest;
using kx::codesign::NotarizationTicket;

QByteArray bigEndian(std::uint32_t value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(value >> shift));
    return bytes;
}

QByteArray trailer(const char* magic, std::uint32_t version, std::uint32_t type, std::uint32_t length)
{
    return QByteArray(magic, 4) + bigEndian(version) + bigEndian(type) + bigEndian(length);
}

class PackageTicketTest : public NotaryTest {};

TEST_F(PackageTicketTest, OnlyAWholeTrailerGivesTheTicket)
{
    const QByteArray package = readFile(this->package(signedApp("Sample.app"), "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)", "Sample.pkg"));
    ASSERT_TRUE(NotarizationTicket::isPackage(package));
    const QByteArray ticket = "ticket bytes";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QByteArray> expected;
    };
    const QList<Case> cases = {
        {"none stapled", package, std::nullopt},
        {"whole", package + ticket + trailer("t8lr", 1, 1, 12), ticket},
        {"other magic", package + ticket + trailer("t8lx", 1, 1, 12), std::nullopt},
        {"other version", package + ticket + trailer("t8lr", 2, 1, 12), std::nullopt},
        {"other type", package + ticket + trailer("t8lr", 1, 7, 12), std::nullopt},
        {"empty ticket", package + trailer("t8lr", 1, 1, 0), std::nullopt},
        {"longer than the file", package.left(40) + ticket + trailer("t8lr", 1, 1, 0xFFFFFFF0), std::nullopt},
        {"longer than the maximum", package + ticket + trailer("t8lr", 1, 1, 2u << 20), std::nullopt},
        {"not a package", QByteArray("PK\x03\x04", 4) + QByteArray(60, 'x') + ticket + trailer("t8lr", 1, 1, 12), std::nullopt},
        {"trailer only", trailer("t8lr", 1, 1, 12), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotarizationTicket::stapledToPackage(c.bytes), c.expected);
    }
    EXPECT_EQ(NotarizationTicket::withoutTicket(package + ticket + trailer("t8lr", 1, 1, 12)), QByteArrayView(package));

    // The digest is the SHA-1 of the compressed table of contents, which
    // follows the 28-byte header; a stapled ticket leaves it as it was.
    const std::optional<QByteArray> digest = NotarizationTicket::packageDigest(package);
    ASSERT_TRUE(digest);
    quint64 tableLength = 0;
    for (int i = 8; i < 16; ++i)
        tableLength = tableLength << 8 | quint8(package[i]);
    EXPECT_EQ(*digest, QCryptographicHash::hash(package.mid(28, qsizetype(tableLength)), QCryptographicHash::Sha1));
    EXPECT_EQ(NotarizationTicket::packageDigest(package + ticket + trailer("t8lr", 1, 1, 12)), digest);
    QByteArray shortHeader = package;
    shortHeader[5] = 8;   // a header size below 28
    EXPECT_FALSE(NotarizationTicket::packageDigest(shortHeader));
    EXPECT_FALSE(NotarizationTicket::packageDigest(package.left(100)));   // the table runs past the end
}

} // namespace
