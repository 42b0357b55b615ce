/*
 * Cuts Qt's unbroken Base64 text into pieces of 76 characters: 80 characters become 76, CR LF and
 * 4, while 76 or fewer are returned unchanged.
 */
#include "app/tools/help/MimeBase64.h"

namespace HelpIndex {

QByteArray encodeBase64MIME(const QByteArray& bytes)
{
    constexpr qsizetype kLineLength = 76;
    const QByteArray plain = bytes.toBase64();
    if (plain.size() <= kLineLength)
        return plain;
    QByteArray lines;
    lines.reserve(plain.size() + (plain.size() / kLineLength) * 2);
    for (qsizetype at = 0; at < plain.size(); at += kLineLength) {
        if (at > 0)
            lines.append("\r\n");
        lines.append(plain.mid(at, kLineLength));
    }
    return lines;
}

} // namespace HelpIndex
