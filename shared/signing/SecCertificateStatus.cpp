// The certificate's kind, code-signing status and status bits, its status
// in words, and the sample certificates that hold no keychain certificate.

#include "shared/signing/SecCertificate.h"

#include "platform/core/Clock.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/Identifiers.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/signing/SecurityKeychain.h"

#include <QStringList>

namespace Security {

namespace {

// Validity dates count seconds from the start of 2001, while the clock counts from 1970; this is
// the distance between the two.
constexpr double kStatusSecondsFrom1970To2001 = 978307200.0;
constexpr double kFourteenDays = 1'209'600.0;
// The content bytes of the code-signing purpose, 1.3.6.1.5.5.7.3.3.
const char* const kCodeSigningPurpose = "2B06010505070303";

// Puts the wall clock on the scale of the validity dates. A clock of 1,700,000,000,000 ms gives
// 1,700,000,000 - 978,307,200 = 721,692,800 seconds.
double nowSince2001()
{
    return double(kx::Clock::current().wallMilliseconds()) / 1000.0 - kStatusSecondsFrom1970To2001;
}

// The issuer of an Apple certificate kind ("Apple Development" …); empty for
// other kinds.
QString issuerForType(const QString& type)
{
    static const QStringList wwdr = {
        QStringLiteral("3rd Party Mac Developer Application"), QStringLiteral("3rd Party Mac Developer Installer"),
        QStringLiteral("Apple Distribution"), QStringLiteral("Mac App Distribution"),
        QStringLiteral("Apple Development"), QStringLiteral("Mac Developer"),
    };
    static const QStringList developerID = {QStringLiteral("Developer ID Application"),
                                            QStringLiteral("Developer ID Installer")};
    // The type has to be the bare kind. A full summary such as "Apple Development: Name (TEAM)"
    // equals no entry and gets an empty issuer, so callers cut it with beforeColon() first.
    for (const QString& kind : wwdr)
        if (Tarnkit::sameText(kind, type))
            return QString::fromLatin1(kWWDRAuthorityName);
    for (const QString& kind : developerID)
        if (Tarnkit::sameText(kind, type))
            return QString::fromLatin1(kDeveloperIDAuthorityName);
    return {};
}

// Text without a colon comes back whole, so a bare kind passes through unchanged.
QString beforeColon(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? text : text.left(colon);
}

// The sample maker from parts marks expiry alone; the one from a long name
// also marks the expired sample unusable.
qint64 daysBits(int days, bool expiredIsUnusable)
{
    // Day -1 counts as expired, days 0 to 14 as expiring, and day 15 onwards adds no bit.
    if (days < 0)
        return expiredIsUnusable ? qint64(SecCertificate::bitExpired | SecCertificate::bitUnusable)
                                 : qint64(SecCertificate::bitExpired);
    if (days <= 14)
        return SecCertificate::bitExpiring;
    return 0;
}

} // namespace

// Works the kind out once and keeps it in mKind, where 0 means not worked out yet.
// codesignStatus() depends on it to leave authorities out.
SecCertificate::certificateKind SecCertificate::kind()
{
    if (mKind != 0)
        return certificateKind(mKind);
    QString authority;
    // Only a certificate whose constraints say "Yes" is an authority. Among those, a root names
    // its own key as the authority key, while an intermediate names another one.
    if (!getNSStringValue(QStringLiteral("kSecOIDBasicConstraints"), QStringLiteral("Certificate Authority"), authority))
        mKind = noBasicConstraints;
    else if (!Tarnkit::sameText(authority, QStringLiteral("Yes")))
        mKind = leaf;
    else
        mKind = subjectKeyIdentifier() == authorityKeyIdentifier() ? root : intermediate;
    return certificateKind(mKind);
}

// The result is 0 for anything but a leaf, 1 for a leaf without the code-signing purpose, 2 when
// the subject's user ID equals its organizational unit, and 3 when they differ. Values 1 to 3 are
// kept in mIsCodesigning; 0 is not, so a non-leaf goes through kind() again at each call.
int SecCertificate::codesignStatus()
{
    if (mIsCodesigning != 0)
        return mIsCodesigning;
    if (kind() != leaf)
        return 0;
    // Set before the lookups, so that every early return below leaves 1 as the kept answer.
    mIsCodesigning = 1;
    const kx::ns::Dictionary* entry = getNSObject(QStringLiteral("kSecOIDExtendedKeyUsage"));
    if (!entry)
        return mIsCodesigning;
    const auto purposes = kx::ns::refCast<kx::ns::Array>(entry->valueForKey(QStringLiteral("value")));
    if (!purposes)
        return mIsCodesigning;
    for (std::uint64_t i = 0; i < purposes->count(); ++i) {
        const auto purpose = kx::ns::refCast<kx::ns::Data>(purposes->objectAtIndex(i));
        // The constant is in upper-case hex, so the bytes are brought to the same form. Its first
        // byte, 2B, packs the leading 1.3 as 40 * 1 + 3 = 43. Entries that are not data are passed
        // over.
        if (!purpose || QString::fromLatin1(purpose->bytes().toHex().toUpper()) != QLatin1String(kCodeSigningPurpose))
            continue;
        mIsCodesigning = Tarnkit::sameText(subjectUserID(), subjectOrganizationalUnit()) ? 2 : 3;
        break;
    }
    return mIsCodesigning;
}

// Works the date bits out on the first call and marks them with bitWorkedOut; later calls return
// the stored word, even if an expiry date has passed meanwhile. Bits are added to mstatus, never
// cleared here, so those stored earlier survive. When both dates give a message, lastError keeps
// the one about the expiry date.
qint64 SecCertificate::status()
{
    if (Tarnkit::hasBitSet(quint64(mstatus), bitWorkedOut))
        return mstatus;
    // Read once, so both dates are compared with the same instant.
    const double now = nowSince2001();
    const kx::Dictionary start = getValue(QStringLiteral("kSecOIDX509V1ValidityNotBefore"));
    if (start.isNull() || !start.hasKey(QStringLiteral("value"))) {
        lastError = QStringLiteral("Start Date not found");
        mstatus |= bitUnusable | bitDateMissing;
    } else if (start.value(QStringLiteral("value")).toDouble() > now) {
        const std::optional<kx::DateTime> date = startDate();
        lastError = QStringLiteral("Not yet valid: ") + (date ? date->sqlDate() : QString());
        mstatus |= bitNotYetValid | bitUnusable;
    }
    const kx::Dictionary end = getValue(QStringLiteral("kSecOIDX509V1ValidityNotAfter"));
    if (end.isNull() || !end.hasKey(QStringLiteral("value"))) {
        lastError = QStringLiteral("Expiry Date not found");
        mstatus |= bitUnusable | bitDateMissing;
    } else {
        const double expiry = end.value(QStringLiteral("value")).toDouble();
        if (now > expiry) {
            lastError = QStringLiteral("Certificate has expired");
            mstatus |= bitExpired | bitUnusable;
        } else if (now + kFourteenDays > expiry) {
            // A warning only: the certificate stays usable and lastError is left alone. With ten
            // days left, 864,000 seconds is under the 1,209,600 of the window, so the bit is set.
            mstatus |= bitExpiring;
        }
    }
    mstatus |= bitWorkedOut;
    return mstatus;
}

// Replaces the whole word. A value without bitWorkedOut makes the next status() call work the
// dates out again and add their bits to it.
void SecCertificate::setStatus(qint64 value) { mstatus = value; }

bool SecCertificate::usable() { return !Tarnkit::hasBitSet(quint64(status()), bitUnusable); }

bool SecCertificate::isDuplicate() { return Tarnkit::hasBitSet(quint64(status()), bitDuplicate); }

// Marking a duplicate also makes the certificate unusable. Passing false clears the duplicate bit
// alone, because bitUnusable does not record which condition set it.
void SecCertificate::setIsDuplicate(bool value)
{
    // Calling status() first puts the date bits into the word before it is changed and stored.
    setStatus(qint64(Tarnkit::setBit(quint64(status()), bitDuplicate, value)));
    if (value)
        setStatus(qint64(Tarnkit::setBit(quint64(status()), bitUnusable, true)));
}

// Reads the stored word directly, because status() is not const. It therefore starts no date
// check, and answers true until bitMissingPrivateKey is set.
bool SecCertificate::hasPrivateKey() const { return !Tarnkit::hasBitSet(quint64(mstatus), bitMissingPrivateKey); }

// The bit records absence, hence the inverted value. A missing key also sets bitUnusable, which a
// later true does not clear.
void SecCertificate::setHasPrivateKey(bool value)
{
    setStatus(qint64(Tarnkit::setBit(quint64(status()), bitMissingPrivateKey, !value)));
    if (!value)
        setStatus(qint64(Tarnkit::setBit(quint64(status()), bitUnusable, true)));
}

// The order of the add() calls is the order of the texts, so an expired duplicate reads as the
// expired text, a comma, then the duplicate text.
QString SecCertificate::statusMessage()
{
    const quint64 bits = quint64(status());
    QStringList texts;
    const auto add = [&](qint64 bit, const QString& text) {
        if (Tarnkit::hasBitSet(bits, quint64(bit)))
            texts.append(text);
    };
    add(bitExpired, kStatusMessageExpired());
    add(bitMissingPrivateKey, kStatusMissingPrivateKey());
    add(bitDuplicate, kStatusMessageDuplicate());
    add(bitNotYetValid, QStringLiteral("Not yet valid"));
    add(bitAuthorityInvalid, kStatusMessageAuthorityInvalid());
    add(bitExpiring, kStatusMessageExpiring());
    add(bitMissing, QStringLiteral("Missing"));
    // Some bits have no text of their own. A certificate marked only with bitDateMissing and
    // bitUnusable ends here and gets the general invalid message.
    if (texts.isEmpty())
        return Tarnkit::hasBitSet(bits, bitUnusable) ? kStatusMessageInvalid() : kStatusMessageAllGood();
    return texts.join(QStringLiteral(", "));
}

QString SecCertificate::shortName() { return beforeColon(subjectSummary()); }

// Decided by the issuer's name alone; the kind in the subject plays no part.
bool SecCertificate::isAppStore() { return Tarnkit::sameText(issuedBy(), QLatin1String(kWWDRAuthorityName)); }

// A diagnostic that logs the start date in three stages: the raw entry, its value, and the date
// startDate() makes of it. It reads the values afresh into iValues first; missing stages are
// logged as empty text.
void SecCertificate::startDateTest()
{
    if (!hasHandle())
        return;
    iValues = handle().copyValues();
    if (!iValues) {
        Tarnkit::log(QStringLiteral("Security.SecCertificate.startDateTest Error: The certificate's values could not be read."));
        return;
    }
    const auto entry = kx::ns::refCast<kx::ns::Dictionary>(
        iValues->objectForKey(keyID(QStringLiteral("kSecOIDX509V1ValidityNotBefore"))));
    const kx::ns::Ref<kx::ns::Object> value = entry ? entry->objectForKey(QStringLiteral("value")) : nullptr;
    Tarnkit::log(QStringLiteral("Security.SecCertificate.startDateTest ") + (entry ? entry->description() : QString()));
    Tarnkit::log(QStringLiteral("Security.SecCertificate.startDateTest value: ") + (value ? value->description() : QString()));
    const std::optional<kx::DateTime> date = startDate();
    Tarnkit::log(QStringLiteral("Security.SecCertificate.startDateTest Not Valid Before date: ")
                 + (date ? date->sqlDate() : QString()));
}

// Fills only what both sample makers share; they set the kind, signing status and status bits
// themselves. Negative days move the expiry date back, so -1 subtracts 86,400 seconds. The new
// UUID gives each sample its own serial number.
std::shared_ptr<SecCertificate> SecCertificate::sample(const QString& summary, int days)
{
    auto certificate = std::make_shared<SecCertificate>();
    certificate->mSubjectSummary = summary;
    certificate->onKeychain = QStringLiteral("FAKE!");
    certificate->mSerialNumber = Tarnkit::UUIDCreate();
    kx::DateTime expiry;
    expiry.setTotalSeconds(expiry.totalSeconds() + double(days) * 86400.0);
    certificate->mExpiryDate = expiry;
    return certificate;
}

std::shared_ptr<SecCertificate> SecCertificate::fakeIt(const QString& type, const QString& name, const QString& teamID,
                                                       int days, const QString& issuer,
                                                       const QString& issuerOrganization, certificateKind kind,
                                                       const QString& userID)
{
    // A type with a colon is taken as the finished summary. Otherwise the parts are joined: "Apple
    // Development", "Name" and "TEAM" give "Apple Development: Name (TEAM)".
    const QString summary = type.contains(QLatin1Char(':'))
                                ? type
                                : type + QStringLiteral(": ") + name + QStringLiteral(" (") + teamID + QStringLiteral(")");
    auto certificate = sample(summary, days);
    certificate->mSubjectOrganization = name;
    certificate->mSubjectOrganizationUnit = teamID;
    certificate->mIssuedBy = issuer.isEmpty() ? issuerForType(beforeColon(type)) : issuer;
    certificate->mIssuedByOrganization = issuerOrganization.isEmpty() ? QStringLiteral("Apple Inc.") : issuerOrganization;
    certificate->mKind = kind;
    certificate->mSubjectuserID = userID.isEmpty() ? teamID : userID;
    // Uses the same values as codesignStatus(): 1 for installers, 2 when user ID and team agree, 3
    // when they differ. An empty userID has already become the team, so it leads to 2.
    int signing = Tarnkit::containsText(type, QStringLiteral("Installer")) ? 1 : 2;
    if (signing == 2 && !Tarnkit::sameText(certificate->mSubjectuserID, teamID))
        signing = 3;
    certificate->mIsCodesigning = signing;
    // With bitWorkedOut set, status() returns these bits and does not look for validity dates
    // among the certificate's values.
    certificate->mstatus = bitWorkedOut | daysBits(days, false);
    return certificate;
}

// Takes a summary apart into kind, organization and unit. "Apple Development: Example (AB12)
// (CD34)" gives the organization "Example" and the unit "AB12"; the second bracket is dropped.
std::shared_ptr<SecCertificate> SecCertificate::fakeWithLongName(const QString& subjectSummary, bool missing, int days)
{
    const QString type = beforeColon(subjectSummary);
    auto certificate = sample(subjectSummary, days);
    QString organisation = subjectSummary;
    const qsizetype at = Tarnkit::indexOfText(organisation, type + QStringLiteral(": "));
    // The extra 2 covers the colon and the space after the kind.
    if (at >= 0)
        organisation.remove(at, type.size() + 2);
    const qsizetype open = organisation.indexOf(QStringLiteral(" ("));
    // Without a bracket the unit stays unset and the whole remainder is the organization.
    if (open >= 0) {
        QString unit = organisation.mid(open + 2);
        const qsizetype next = unit.indexOf(QStringLiteral(" ("));
        if (next >= 0)
            unit = unit.left(next);
        if (unit.endsWith(QLatin1Char(')')))
            unit.chop(1);
        certificate->mSubjectOrganizationUnit = unit;
        organisation = organisation.left(open);
    }
    certificate->mSubjectOrganization = organisation;
    certificate->mIssuedBy = issuerForType(type);
    certificate->mIssuedByOrganization = QStringLiteral("Apple Inc.");
    // Has to follow the parsing above, which sets the unit. The two being equal fits the signing
    // status 2 given below to kinds other than installers.
    certificate->mSubjectuserID = certificate->mSubjectOrganizationUnit;
    certificate->mKind = leaf;
    certificate->mIsCodesigning = Tarnkit::containsText(type, QStringLiteral("Installer")) ? 1 : 2;
    certificate->mstatus = missing ? 1539 : 1025;
    certificate->mstatus |= daysBits(days, true);
    return certificate;
}

} // namespace Security
