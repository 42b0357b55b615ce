// The fingerprint of an update archive, which is also a feed item's identity
// ("h"): HMAC-SHA-256 over the archive's complete bytes, written as one line of
// standard Base64 (44 characters, ending in "=").
//
// The key is not a secret: every fingerprint travels inside the signed feed,
// and the signature is what vouches for it. It only has to be the same text
// here and in the feed maker's tool (see README.md beside this file).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace UpdateFingerprint {

// A reverse-DNS identifier, a hyphen and a version: 46 characters, used as
// its UTF-8 bytes.
inline constexpr char kFingerprintKey[] = "com.tarnwell.kestrix4.update.archivedigest-4.0";
static_assert(sizeof(kFingerprintKey) - 1 == 46);

QString fingerprint(const QByteArray& bytes);

// The same over exactly `size` bytes read from `in` a piece at a time, so
// an archive of any size is never held whole; each piece is handed to
// `piece` when given, as it is read. None when a read fails, the device
// holds fewer or more bytes, or `piece` refuses one.
std::optional<QString> fingerprint(QIODevice& in, qint64 size, const std::function<bool(QByteArrayView)>& piece = {});

} // namespace UpdateFingerprint
