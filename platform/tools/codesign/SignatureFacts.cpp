/*
 * Decodes a DER-encoded CMS signature with OpenSSL and copies out what the display needs as Qt
 * values, so no OpenSSL object outlives read(). Only the first signer is used: its certificate
 * starts the chain of names, and its signed and unsigned attributes give the two times. Anything
 * absent or malformed leaves its field empty or invalid instead of raising an error.
 */
#include "platform/tools/codesign/SignatureFacts.h"

#include <QLocale>
#include <QTimeZone>

#include <openssl/cms.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <ctime>

namespace kx::tools::codesign {

namespace {

// An absent or malformed time gives an invalid QDateTime. struct tm counts years from 1900 and
// months from 0, so 123, 10, 14 becomes 14 November 2023. The result is in UTC.
QDateTime fromAsn1(const ASN1_TIME* time)
{
    struct tm parts = {};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

// Takes the first common name of the subject; the result is empty when there is none or it cannot
// be converted.
QString commonName(X509* certificate)
{
    X509_NAME* name = X509_get_subject_name(certificate);
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0)
        return {};
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    if (length < 0)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    // OpenSSL allocated the buffer, so it must be released here, after fromUtf8() has copied it.
    OPENSSL_free(utf8);
    return text;
}

// The token sits in an unsigned attribute as a PKCS7 structure, with the time inside its TSTInfo.
// Each layer can be missing or malformed, and the result is then an invalid time.
QDateTime tokenTime(CMS_SignerInfo* signer)
{
    const int index = CMS_unsigned_get_attr_by_NID(signer, NID_id_smime_aa_timeStampToken, -1);
    if (index < 0)
        return {};
    ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(signer, index), 0);
    if (!value || value->type != V_ASN1_SEQUENCE)
        return {};
    // d2i_PKCS7 advances the pointer it is given, so it gets a local copy rather than the
    // attribute's own data pointer.
    const unsigned char* p = value->value.sequence->data;
    PKCS7* token = d2i_PKCS7(nullptr, &p, value->value.sequence->length);
    if (!token)
        return {};
    QDateTime moment;
    if (TS_TST_INFO* info = PKCS7_to_TS_TST_INFO(token)) {
        moment = fromAsn1(TS_TST_INFO_get_time(info));
        // info is a separate object from token, so both are freed, and the time is converted
        // before that.
        TS_TST_INFO_free(info);
    }
    PKCS7_free(token);
    return moment;
}

} // namespace

// Data that does not decode as CMS returns the defaults, with readable still false.
SignatureFacts SignatureFacts::read(const QByteArray& der)
{
    SignatureFacts facts;
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size()));
    if (!cms)
        return facts;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    // The get1 call returns a stack of new references that must be freed below, and may return
    // null; the signers from the get0 call belong to cms.
    STACK_OF(X509)* certificates = CMS_get1_certs(cms);
    if (signers && sk_CMS_SignerInfo_num(signers) > 0) {
        facts.readable = true;
        CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, 0);
        X509* current = nullptr;
        for (int i = 0; certificates && i < sk_X509_num(certificates); ++i) {
            if (CMS_SignerInfo_cert_cmp(signer, sk_X509_value(certificates, i)) == 0)
                current = sk_X509_value(certificates, i);
        }
        // Leaf to root by issuer names; a certificate appears once.
        for (int guard = 0; current && guard < 10; ++guard) {
            // Three certificates, leaf, intermediate and root, give three names. The walk ends at
            // a self-issued certificate or when no issuer is in the set, and the guard stops it
            // after ten names, so certificates that name each other as issuer cannot loop forever.
            facts.authorities.append(commonName(current));
            if (X509_check_issued(current, current) == X509_V_OK)
                break;
            X509* issuer = nullptr;
            for (int i = 0; i < sk_X509_num(certificates); ++i) {
                X509* candidate = sk_X509_value(certificates, i);
                if (candidate != current && X509_check_issued(candidate, current) == X509_V_OK)
                    issuer = candidate;
            }
            current = issuer;
        }
        const int index = CMS_signed_get_attr_by_NID(signer, NID_pkcs9_signingTime, -1);
        if (index >= 0) {
            ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(signer, index), 0);
            // Both time types share the same ASN1_STRING layout, so reading through the utctime
            // member works for either.
            if (value && (value->type == V_ASN1_UTCTIME || value->type == V_ASN1_GENERALIZEDTIME))
                facts.signingTime = fromAsn1(value->value.utctime);
        }
        facts.timestamp = tokenTime(signer);
    }
    // Both are released only now because signer and current point into them; pop_free accepts a
    // null stack.
    sk_X509_pop_free(certificates, X509_free);
    CMS_ContentInfo_free(cms);
    return facts;
}

// The locale is fixed, so month names and AM/PM do not follow the user's language; only the time
// zone is the machine's. 22:13:20 UTC shows as 11:13:20 PM in a zone one hour ahead.
QString displayDate(const QDateTime& moment)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(moment.toLocalTime(), QStringLiteral("MMM d, yyyy 'at' h:mm:ss AP"));
}

} // namespace kx::tools::codesign
