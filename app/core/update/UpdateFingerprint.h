// The fingerprint of an update archive, which is also a feed item's identity
// ("h"): HMAC-SHA-256 over the archive's complete bytes, written as one line of
// standard Base64 (44 characters, ending in "=").
//
// The key is not a secret: every fingerprint travels inside the signed feed,
// and the signature is what vouches for it. It only has to be the same text
// here and in the feed maker's tool (see README.md beside this file).
#pragma once

#include <QByteArray>
#include <QString>

namespace UpdateFingerprint {

// A reverse-DNS identifier, a hyphen and a version: 46 characters, used as
// its UTF-8 bytes.
inline constexpr char kFingerprintKey[] = "com.tarnwell.kestrix4.update.archivedigest-4.0";
static_assert(sizeof(kFingerprintKey) - 1 == 46);

QString fingerprint(const QByteArray& bytes);

} // namespace UpdateFingerprint
