#include "tests/platform/security/SignerTestSupport.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <stdexcept>

namespace signertest {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void copyTree(const QString& from, const QString& to)
{
    // cp keeps relative link targets as they are, which the seal records.
    QDir().mkpath(QFileInfo(to).path());
    const auto copied = kxtest::runProgram(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    if (!copied.ok())
        throw std::runtime_error("cp failed for " + from.toStdString());
}

kx::security::Certificate kitCertificate(const QString& name)
{
    auto certificate = kx::security::Certificate::fromFile(kxtest::fixture("certs/" + name + ".pem"));
    if (!certificate)
        throw std::runtime_error("no kit certificate " + name.toStdString());
    return *certificate;
}

void installKitRoot()
{
    const QString folder = QString::fromLocal8Bit(qgetenv("KX_ROOT")) + "/System/Library/Keychains/SystemRootCertificates.keychain";
    QDir().mkpath(folder);
    if (!QFileInfo::exists(folder + "/root-ca.pem") && !QFile::copy(kxtest::fixture("certs/root-ca.pem"), folder + "/root-ca.pem"))
        throw std::runtime_error("cannot install the kit's root");
}

kx::security::Identity kitIdentity(const QString& name)
{
    const QByteArray pem = readBytes(kxtest::fixture("certs/" + name + ".key"));
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    kx::security::Identity identity(kitCertificate(name), key);
    EVP_PKEY_free(key);
    return identity;
}

kx::codesign::SignedItem readItem(const QString& path)
{
    auto item = kx::codesign::SignedItem::read(path);
    if (!item)
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + item.error().toStdString());
    return *item;
}

void flipByte(const QString& path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
        throw std::runtime_error("cannot edit " + path.toStdString());
    char byte = 0;
    file.getChar(&byte);
    file.seek(offset);
    file.putChar(static_cast<char>(byte ^ 0x5A));
}

} // namespace signertest
