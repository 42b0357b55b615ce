// The update feed as the update window reads it: the signed payload
// ("[" hexadecimal RSA signature "]" then the data), then the feed document
// and the matching of its items against this program and Mac. The feed comes
// over the network, so besides not crashing:
// - with the first byte 0 the rest is the payload as it arrived, checked
//   against a key made for this run that nobody outside holds: nothing may
//   verify, so nothing may be matched;
// - with any other first byte the rest is a document this run signs with
//   that key, so the document's checks and the matching are reached: a
//   record offered is one of the feed's items with every key the engine
//   reads later.

#include "app/core/update/PelarLight.h"
#include "app/core/update/TLUpdateEngineV9.h"
#include "app/core/update/UpdateFeedShape.h"

#include <QCoreApplication>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Signer {
    EVP_PKEY* key = nullptr;
    QByteArray publicKeyHex;

    Signer()
    {
        key = EVP_RSA_gen(2048);
        if (!key)
            std::abort();
        unsigned char* der = nullptr;
        const int length = i2d_PUBKEY(key, &der);
        if (length <= 0)
            std::abort();
        publicKeyHex = QByteArray(reinterpret_cast<const char*>(der), length).toHex();
        OPENSSL_free(der);
    }

    QByteArray sign(const QByteArray& data) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        std::size_t length = 0;
        QByteArray signature;
        if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1
            && EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(data.constData()),
                              std::size_t(data.size())) == 1) {
            signature.resize(qsizetype(length));
            if (EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                               reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size()))
                != 1)
                std::abort();
            signature.resize(qsizetype(length));
        }
        EVP_MD_CTX_free(context);
        return signature;
    }
};

const Signer& signer()
{
    static const Signer made;
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static int argc = 1;
    static char name[] = "fuzz-update-feed";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);

    const bool signedHere = data[0] != 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    TLUpdateEngineV9::resetSharedState();
    TLUpdateEngineV9 engine;
    engine.appBundleIdentifier = QStringLiteral("com.tarnwell.kestrix4");
    engine.systemCPUArchitecture = QStringLiteral("arm64");
    engine.systemOperatingVersion = {14, 5, 0};
    engine.buildDateTotalSeconds = *UpdateFeedShape::gmtSeconds(QStringLiteral("2026-06-01 12:00:00"));
    engine.fileSync().signingPublicKey = kx::MemoryBlock::fromBytes(signer().publicKeyHex);
    engine.updateData = QString::fromUtf8(signedHere ? '[' + signer().sign(rest).toHex() + ']' + rest : rest);

    kx::MemoryBlock payload;
    QString reason;
    const bool verified =
        engine.fileSync().validateSignedData(kx::MemoryBlock::fromBytes(engine.updateData.toUtf8()), payload, reason);
    const kx::JSONItem record = engine.findMatchingRecord();
    if (!signedHere && (verified || record))
        std::abort();
    if (record) {
        // What the download and the window read of the record offered.
        for (const char* key : {"h", "v", "i", "t", "a", "d", "b", "m"})
            if (!record.hasKey(QString::fromLatin1(key)))
                std::abort();
    }
    TLUpdateEngineV9::resetSharedState();
    return 0;
}
