// A keychain of the emulated Mac: a folder (named like the Mac's file, such
// as "login.keychain-db") of certificate and key files. Read: *.pem, *.crt,
// *.cer (PEM or DER; a PEM file may also hold private keys), *.key (PEM
// private keys) and *.p12/*.pfx (PKCS#12 without a password). Items come back
// in file-name order; a certificate held twice counts once. A certificate
// whose public key matches a private key of the same keychain forms an
// identity.
//
// Files that hold a private key are written mode 0600, and key material is
// never put into an error text or a log line.
#pragma once

#include "platform/security/Certificate.h"
#include "platform/security/Identity.h"
#include "platform/security/SecurityStatus.h"

#include <QList>
#include <QString>

namespace kx::security {

class Keychain {
public:
    Keychain() = default;
    explicit Keychain(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    bool exists() const;

    // Makes the folder (mode 0700); errSecDuplicateItem when it exists.
    static OSStatus create(const QString& path, Keychain& keychain);

    // Every certificate, or a status: errSecNoSuchKeychain for a missing folder.
    OSStatus certificates(QList<Certificate>& result) const;
    OSStatus identities(QList<Identity>& result) const;

    // Copies a certificate, key or PKCS#12 file into the keychain under its own
    // file name; a file holding a private key gets mode 0600.
    // errSecUnknownFormat when it holds nothing we can read, errSecDuplicateItem
    // when a file of that name is there.
    OSStatus importFile(const QString& source) const;
    // Writes the certificate as "<SHA-1 hex>.pem".
    OSStatus addCertificate(const Certificate& certificate) const;

private:
    QString m_path;
};

} // namespace kx::security
