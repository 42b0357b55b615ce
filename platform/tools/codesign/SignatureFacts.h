// What the signature display shows about a CMS signature: its size, the
// certificates' common names from the signer up to the root, the signing
// time and a time-stamp token's time. Only read for display: checking the
// signature is the validator's business.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

namespace kx::tools::codesign {

struct SignatureFacts {
    bool readable = false;
    QStringList authorities;       // leaf → root
    QDateTime signingTime;         // invalid when absent
    QDateTime timestamp;           // the token's time; invalid without a token

    static SignatureFacts read(const QByteArray& der);
};

// "Nov 14, 2023 at 10:13:20 PM", in the machine's local time.
QString displayDate(const QDateTime& moment);

} // namespace kx::tools::codesign
