// The few DER pieces the signers put together by hand around parts OpenSSL
// encoded once: elements with one-byte tags, attributes, SETs in DER's order
// and the two time forms, each exactly as OpenSSL writes it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <optional>
#include <vector>

namespace kx::security::der {

// tag, length, content.
QByteArray element(quint8 tag, QByteArrayView content);

// One element taken from the front of `in`: a one-byte tag, a definite length
// of at most four bytes, its content whole; none otherwise, `in` left as it was.
struct Element {
    quint8 tag = 0;
    QByteArrayView whole;
    QByteArrayView content;
};
std::optional<Element> take(QByteArrayView& in);
// Every element of `content`, in order; none when it does not split into elements.
std::optional<std::vector<Element>> elements(QByteArrayView content);

// A ContentInfo holding a SignedData, the whole of `contentInfo`:
// SEQUENCE { type, [0] { SEQUENCE { fields } } }; none for any other shape.
struct SignedData {
    Element type;              // the ContentInfo's type, whole
    QByteArrayView content;    // the SignedData's content: its fields
    std::vector<Element> fields;
};
std::optional<SignedData> signedData(QByteArrayView contentInfo);
// The six parts of the one SignerInfo in the content of a SET of signer
// infos: version, signer, digest algorithm, [0] signed attributes, signature
// algorithm, signature; none for any other shape.
std::optional<std::vector<Element>> onlySignerParts(QByteArrayView signerInfos);

// The OID's whole encoding, tag included.
QByteArray oid(const char* dotted);
// A non-negative INTEGER.
QByteArray integer(quint64 value);
// Attribute: SEQUENCE { type, SET { value } }.
QByteArray attribute(const QByteArray& oidElement, const QByteArray& value);
// The members of a SET OF, concatenated in DER's order (by their encodings).
QByteArray sortedSet(std::vector<QByteArray> members);

// "YYMMDDHHMMSSZ" and "YYYYMMDDHHMMSSZ" of a whole second; none outside
// 1950–2049, where a UTCTime cannot say the moment.
std::optional<QByteArray> utcTime(const QDateTime& moment);
std::optional<QByteArray> generalizedTime(const QDateTime& moment);

} // namespace kx::security::der
