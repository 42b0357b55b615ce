#include "app/core/update/UpdateFingerprint.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace UpdateFingerprint {

QString fingerprint(const QByteArray& bytes)
{
    const QByteArray mac =
        QMessageAuthenticationCode::hash(bytes, QByteArray(kFingerprintKey), QCryptographicHash::Sha256);
    return QString::fromLatin1(mac.toBase64());
}

} // namespace UpdateFingerprint
