/*
 * Builds and reads DER by hand, the byte encoding used inside CMS signatures. On the writing side,
 * the helpers for integers and attributes go through one tag-and-length encoder. On the reading
 * side, one function cuts a single element off the front of a view, a loop splits a whole run with
 * it, and two functions walk down to the parts of a CMS message and its signer. Malformed or
 * unexpected input gives nullopt rather than a partial result.
 */
#include "platform/security/DerParts.h"

#include "platform/security/OpenSslHandles.h"

#include <QTimeZone>

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <algorithm>
#include <cstring>

namespace kx::security::der {

QByteArray element(quint8 tag, QByteArrayView content)
{
    QByteArray out;
    const qsizetype n = content.size();
    // Six spare bytes cover the tag, the length's lead byte and up to four length octets.
    out.reserve(n + 6);
    out.append(static_cast<char>(tag));
    if (n < 0x80) {
        out.append(static_cast<char>(n));
    } else {
        char length[8];
        int octets = 0;
        // Octets come out lowest first, so they are stored and then written backwards: 300
        // (0x012C) becomes 82 01 2C.
        for (qsizetype v = n; v > 0; v >>= 8)
            length[octets++] = static_cast<char>(v & 0xFF);
        out.append(static_cast<char>(0x80 | octets));
        while (octets > 0)
            out.append(length[--octets]);
    }
    out.append(content);
    return out;
}

// Advances `in` past the element only on success; a failed call leaves it where it was.
std::optional<Element> take(QByteArrayView& in)
{
    if (in.size() < 2)
        return std::nullopt;
    const auto byte = [&](qsizetype at) { return static_cast<quint8>(in[at]); };
    if ((byte(0) & 0x1F) == 0x1F)
        return std::nullopt;   // a tag of several bytes
    qsizetype header = 2;
    qsizetype length = byte(1);
    if (length & 0x80) {
        const int octets = int(length & 0x7F);
        // Zero octets would mean an indefinite length, which DER forbids.
        if (octets == 0 || octets > 4 || in.size() < 2 + octets)
            return std::nullopt;
        length = 0;
        for (int i = 0; i < octets; ++i)
            length = (length << 8) | byte(2 + i);
        header += octets;
    }
    // Subtracting the header avoids an overflow that adding it to a huge length could cause.
    if (length < 0 || in.size() - header < length)
        return std::nullopt;
    Element taken{byte(0), in.first(header + length), in.sliced(header, length)};
    in = in.sliced(header + length);
    return taken;
}

// Empty content gives an empty list, not a failure; one bad element discards the whole run.
std::optional<std::vector<Element>> elements(QByteArrayView content)
{
    std::vector<Element> all;
    while (!content.isEmpty()) {
        auto next = take(content);
        if (!next)
            return std::nullopt;
        all.push_back(*next);
    }
    return all;
}

std::optional<SignedData> signedData(QByteArrayView contentInfo)
{
    const auto top = elements(contentInfo);
    if (!top || top->size() != 1 || (*top)[0].tag != 0x30)
        return std::nullopt;
    const auto info = elements((*top)[0].content);   // type, [0] the SignedData
    if (!info || info->size() != 2 || (*info)[0].tag != 0x06 || (*info)[1].tag != 0xA0)
        return std::nullopt;
    const auto wrapped = elements((*info)[1].content);
    if (!wrapped || wrapped->size() != 1 || (*wrapped)[0].tag != 0x30)
        return std::nullopt;
    auto fields = elements((*wrapped)[0].content);
    if (!fields)
        return std::nullopt;
    return SignedData{(*info)[0], (*wrapped)[0].content, std::move(*fields)};
}

// Exactly six parts are accepted, so signed attributes ([0], fourth) must be present and a signer
// with unsigned attributes after the signature is refused.
std::optional<std::vector<Element>> onlySignerParts(QByteArrayView signerInfos)
{
    const auto signers = elements(signerInfos);
    if (!signers || signers->size() != 1 || (*signers)[0].tag != 0x30)
        return std::nullopt;
    auto parts = elements((*signers)[0].content);
    if (!parts || parts->size() != 6 || (*parts)[3].tag != 0xA0 || (*parts)[4].tag != 0x30 || (*parts)[5].tag != 0x04)
        return std::nullopt;
    return parts;
}

// Returns the complete element, tag and length included, or an empty array when OpenSSL can't
// parse the dotted text.
QByteArray oid(const char* dotted)
{
    Owned<ASN1_OBJECT, ASN1_OBJECT_free> object(OBJ_txt2obj(dotted, 1));
    unsigned char* bytes = nullptr;
    const int length = object ? i2d_ASN1_OBJECT(object.get(), &bytes) : -1;
    QByteArray out = length > 0 ? QByteArray(reinterpret_cast<const char*>(bytes), length) : QByteArray();
    OPENSSL_free(bytes);
    return out;
}

QByteArray integer(quint64 value)
{
    QByteArray content;
    do {
        content.prepend(static_cast<char>(value & 0xFF));
        value >>= 8;
    } while (value > 0);
    // DER integers are signed, so a set top bit needs a leading zero: 128 becomes 02 02 00 80.
    if (static_cast<quint8>(content[0]) & 0x80)
        content.prepend('\0');
    return element(0x02, content);
}

// `value` must already be encoded; it goes into the set unsorted.
QByteArray attribute(const QByteArray& oidElement, const QByteArray& value)
{
    return element(0x30, oidElement + element(0x31, value));
}

// Orders encoded members bytewise, a prefix before the longer one, as DER requires of a SET OF.
// The result has no tag or length of its own.
QByteArray sortedSet(std::vector<QByteArray> members)
{
    std::sort(members.begin(), members.end(), [](const QByteArray& a, const QByteArray& b) {
        const int common = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
        return common != 0 ? common < 0 : a.size() < b.size();
    });
    QByteArray out;
    for (const QByteArray& member : members)
        out += member;
    return out;
}

namespace {

std::optional<QByteArray> timeText(const QDateTime& moment, bool fullYear)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(moment.toSecsSinceEpoch(), QTimeZone::utc());
    const int year = utc.date().year();
    // Two-digit years only cover this span: 50 reads as 1950 and 49 as 2049. The limit holds for
    // the four-digit form too.
    if (year < 1950 || year > 2049)
        return std::nullopt;
    const auto two = [](int value) { return QByteArray::number(value).rightJustified(2, '0'); };
    return (fullYear ? QByteArray::number(year) : two(year % 100)) + two(utc.date().month()) + two(utc.date().day())
           + two(utc.time().hour()) + two(utc.time().minute()) + two(utc.time().second()) + 'Z';
}

} // namespace

// Gives only the text, such as 240305070809Z, for the caller to wrap in an element.
std::optional<QByteArray> utcTime(const QDateTime& moment)
{
    return timeText(moment, false);
}

std::optional<QByteArray> generalizedTime(const QDateTime& moment)
{
    return timeText(moment, true);
}

} // namespace kx::security::der
