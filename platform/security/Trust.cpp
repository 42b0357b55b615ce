/*
 * Judges one certificate with OpenSSL and turns the result into macOS-style status codes and
 * messages. The public readers other than create go through outcome(), which does the whole
 * evaluation on first use and keeps it for later calls. It gathers keychain certificates and
 * system roots, sorts them into anchors and mere helpers by the user's trust settings, lets
 * OpenSSL build the chain while a callback collects findings, and then picks one verdict. A later
 * change of the clock, keychains or settings is not seen until create() starts the object afresh.
 */
#include "platform/security/Trust.h"

#include "platform/core/Clock.h"
#include "platform/security/Keychain.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/security/TrustSettings.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>

namespace kx::security {

// The kept result of one evaluation. While broken is set, evaluateWithError() and evaluate()
// ignore the other verdict fields, though the chain still holds at least the certificate itself.
struct Trust::Outcome {
    QList<Certificate> chain;
    bool trusted = false;
    bool broken = false;          // the evaluation could not run
    TrustResultType resultType = TrustResultType::Invalid;
    TrustError error;
};

namespace {

// One OpenSSL error and the chain position it concerns, where depth 0 is the judged certificate, 1
// its issuer and so on.
struct Finding {
    int error;
    int depth;
};

// Returning 1 overrides the failure, so X509_verify_cert can report success for a chain with
// findings. The verdict must therefore come from the collected list, not from that return value.
int recordFinding(int ok, X509_STORE_CTX* context)
{
    if (!ok) {
        auto* findings = static_cast<QList<Finding>*>(X509_STORE_CTX_get_app_data(context));
        findings->append({X509_STORE_CTX_get_error(context), X509_STORE_CTX_get_error_depth(context)});
    }
    // Go on, so that the whole chain is built and every finding seen.
    return 1;
}

QString quoted(const QString& summary) { return QStringLiteral("\u201C%1\u201D").arg(summary); }

// Malformed validity dates count here too: such a certificate is damaged rather than out of date,
// so it gets the fatal result, not the recoverable expiry one.
bool isSignatureFailure(int error)
{
    return error == X509_V_ERR_CERT_SIGNATURE_FAILURE || error == X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE
           || error == X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY || error == X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD
           || error == X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD;
}

// An untrusted self-signed certificate is not matched here, as OpenSSL reports it under other
// codes; it ends in the general errSecNotTrusted branch.
bool isMissingIssuer(int error)
{
    return error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT;
}

// A keychain that cannot be read adds nothing and does not stop the evaluation.
void appendAll(QList<Certificate>& into, const Keychain& keychain)
{
    QList<Certificate> found;
    if (keychain.certificates(found) == errSecSuccess)
        into.append(found);
}

} // namespace

OSStatus Trust::create(const Certificate& certificate, TrustPolicy, Trust& trust)
{
    if (certificate.isNull())
        return errSecParam;
    // Drops any outcome kept from earlier use; otherwise a reused object would go on answering for
    // its previous certificate. On a null certificate the object is left untouched.
    trust = Trust();
    trust.m_certificate = certificate;
    return errSecSuccess;
}

const Trust::Outcome& Trust::outcome() const
{
    if (m_outcome)
        return *m_outcome;
    m_outcome = std::make_shared<Outcome>();
    Outcome& outcome = *m_outcome;

    // What the chain may be built from.
    QList<Certificate> candidates;
    QList<Keychain> keychains;
    KeychainSearchList::copy(keychains);
    const QString systemKeychain = KeychainSearchList::systemKeychainPath();
    // The system keychain takes part even when the user's search list omits it, but is not read
    // twice when the list has it.
    if (std::none_of(keychains.cbegin(), keychains.cend(), [&](const Keychain& k) { return k.path() == systemKeychain; }))
        keychains.append(Keychain(systemKeychain));
    for (const Keychain& keychain : std::as_const(keychains))
        appendAll(candidates, keychain);
    QList<Certificate> roots;
    appendAll(roots, Keychain(KeychainSearchList::systemRootsPath()));
    // Read once, so that all decisions of this evaluation rest on the same settings. The lookup
    // key below must keep the form TrustSettings uses: the SHA-1 in upper-case hex.
    const QHash<QString, TrustSettings::Setting> settings = TrustSettings::all();
    const auto settingOf = [&](const Certificate& c) {
        return settings.value(QString::fromLatin1(c.sha1().toHex().toUpper()), TrustSettings::Setting::Unspecified);
    };

    X509_STORE* store = X509_STORE_new();
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    if (!store || !untrusted || !context) {
        outcome.broken = true;
    } else {
        // A denied root is not offered as an anchor.
        for (const Certificate& root : std::as_const(roots))
            if (settingOf(root) != TrustSettings::Setting::Deny)
                X509_STORE_add_cert(store, root.x509());
        // Certificates set to trustRoot become anchors; the rest only help to link the chain.
        // Denied ones stay among the helpers so that they can appear in the chain and be found by
        // the deny check. The push takes no reference, so candidates must outlive the stack.
        for (const Certificate& candidate : std::as_const(candidates)) {
            if (settingOf(candidate) == TrustSettings::Setting::TrustRoot)
                X509_STORE_add_cert(store, candidate.x509());
            else
                sk_X509_push(untrusted, candidate.x509());
        }
        // The judged certificate need not be in any keychain, so its own trustRoot setting is
        // applied separately.
        if (settingOf(m_certificate) == TrustSettings::Setting::TrustRoot)
            X509_STORE_add_cert(store, m_certificate.x509());
        ERR_clear_error();   // adding a certificate twice is not a fault

        QList<Finding> findings;
        // Must come before X509_STORE_CTX_init, which copies the callback from the store into the
        // context.
        X509_STORE_set_verify_cb(store, recordFinding);
        if (X509_STORE_CTX_init(context, store, m_certificate.x509(), untrusted) != 1) {
            outcome.broken = true;
        } else {
            // Set after the init, which resets the context's application data, and before
            // verification, when the callback first needs the list.
            X509_STORE_CTX_set_app_data(context, &findings);
            X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context);
            // OpenSSL takes whole seconds, so 5999 ms is judged as second 5.
            X509_VERIFY_PARAM_set_time(parameters, time_t(Clock::current().wallMilliseconds() / 1000));
            // A certificate the user trusts ends the chain even when it is not self-signed.
            X509_VERIFY_PARAM_set_flags(parameters, X509_V_FLAG_PARTIAL_CHAIN);
            const int verified = X509_verify_cert(context);
            if (STACK_OF(X509)* chain = X509_STORE_CTX_get1_chain(context)) {
                for (int i = 0; i < sk_X509_num(chain); ++i) {
                    Certificate member = Certificate::fromX509(sk_X509_value(chain, i));
                    // Swaps in the keychain a chain member came from, taking the first match in
                    // search order. Position 0 keeps the caller's own certificate object.
                    for (const Certificate& known : std::as_const(candidates))
                        if (known.isEqual(member)) {
                            member = member.inKeychain(known.keychainPath());
                            break;
                        }
                    outcome.chain.append(i == 0 ? m_certificate : member);
                }
                // The get1 call handed over a reference to each certificate, so the members are
                // released along with the stack.
                sk_X509_pop_free(chain, X509_free);
            }
            if (outcome.chain.isEmpty())
                outcome.chain.append(m_certificate);
            // Only a negative result means that the verification itself failed to run; findings
            // never lead here by themselves.
            if (verified < 0)
                outcome.broken = true;

            // The verdict, most telling finding first.
            const auto summaryAt = [&](int depth) {
                // Falls back to the judged certificate when the depth lies outside the chain.
                return outcome.chain.value(depth, m_certificate).subjectSummary();
            };
            const auto fail = [&](OSStatus code, TrustResultType type, const QString& text) {
                outcome.trusted = false;
                outcome.resultType = type;
                outcome.error.code = code;
                outcome.error.localizedDescription = text;
                outcome.error.debugDescription = QStringLiteral("Error Domain=NSOSStatusErrorDomain Code=%1 \"%2\"")
                                                     .arg(code)
                                                     .arg(text);
            };
            // Searches by kind, so the order of the branches below decides, not the order in which
            // OpenSSL reported. With an expired certificate at depth 0 and a missing issuer at
            // depth 1, the missing issuer is what gets reported.
            const auto firstOf = [&](auto&& test) -> const Finding* {
                for (const Finding& finding : std::as_const(findings))
                    if (test(finding.error))
                        return &finding;
                return nullptr;
            };
            // Finds the denied certificate nearest the judged one. A denial outranks every finding
            // and refuses even a chain that OpenSSL accepts.
            int deniedAt = -1;
            for (int i = 0; i < outcome.chain.size() && deniedAt < 0; ++i)
                if (settingOf(outcome.chain[i]) == TrustSettings::Setting::Deny)
                    deniedAt = i;

            if (deniedAt >= 0) {
                fail(errSecTrustSettingDeny, TrustResultType::Deny,
                     QStringLiteral("%1 certificate is not trusted").arg(quoted(summaryAt(deniedAt))));
            } else if (const Finding* f = firstOf(isSignatureFailure)) {
                fail(errSecInvalidSignature, TrustResultType::FatalTrustFailure,
                     QStringLiteral("%1 certificate is not standards compliant").arg(quoted(summaryAt(f->depth))));
            } else if (const Finding* f = firstOf(isMissingIssuer)) {
                fail(errSecCreateChainFailed, TrustResultType::RecoverableTrustFailure,
                     QStringLiteral("%1 certificate is not trusted").arg(quoted(summaryAt(f->depth))));
            } else if (const Finding* f = firstOf([](int e) { return e == X509_V_ERR_CERT_HAS_EXPIRED; })) {
                fail(errSecCertificateExpired, TrustResultType::RecoverableTrustFailure,
                     QStringLiteral("%1 certificate is expired").arg(quoted(summaryAt(f->depth))));
            } else if (const Finding* f = firstOf([](int e) { return e == X509_V_ERR_CERT_NOT_YET_VALID; })) {
                fail(errSecCertificateNotValidYet, TrustResultType::RecoverableTrustFailure,
                     QStringLiteral("%1 certificate is not yet valid").arg(quoted(summaryAt(f->depth))));
            } else if (!findings.isEmpty()) {
                fail(errSecNotTrusted, TrustResultType::RecoverableTrustFailure,
                     QStringLiteral("%1 certificate is not trusted").arg(quoted(summaryAt(findings.first().depth))));
            } else if (!outcome.broken) {
                outcome.trusted = true;
                // One trustRoot certificate anywhere in the chain is enough for Proceed, even if
                // the chain ends at a system root.
                const bool userAnchor = std::any_of(outcome.chain.cbegin(), outcome.chain.cend(), [&](const Certificate& c) {
                    return settingOf(c) == TrustSettings::Setting::TrustRoot;
                });
                outcome.resultType = userAnchor ? TrustResultType::Proceed : TrustResultType::Unspecified;
            }
        }
    }
    // The context borrows the stack and the store, so it goes first. Each of these calls accepts
    // null, which covers a failed allocation above. The stack is freed without its members, since
    // it never owned them.
    X509_STORE_CTX_free(context);
    sk_X509_free(untrusted);
    X509_STORE_free(store);
    ERR_clear_error();
    // Covers the runs that broke before a chain was built, so a non-null certificate always has a
    // chain of at least one.
    if (outcome.chain.isEmpty())
        outcome.chain.append(m_certificate);
    return outcome;
}

bool Trust::evaluateWithError(TrustError* error) const
{
    const Outcome& result = outcome();
    if (result.broken) {
        if (error)
            *error = {errSecParam, copyErrorMessageString(errSecParam), QString()};
        return false;
    }
    // On success the caller's error is left as it was.
    if (!result.trusted && error)
        *error = result.error;
    return result.trusted;
}

// An untrusted certificate still yields errSecSuccess; the refusal is in resultType, which is not
// written when the evaluation is broken.
OSStatus Trust::evaluate(TrustResultType& resultType) const
{
    const Outcome& result = outcome();
    if (result.broken)
        return errSecParam;
    resultType = result.resultType;
    return errSecSuccess;
}

int Trust::certificateCount() const
{
    return m_certificate.isNull() ? 0 : int(outcome().chain.size());
}

// An index outside the chain, negative ones included, gives a default-constructed certificate.
Certificate Trust::certificateAtIndex(int index) const
{
    return m_certificate.isNull() ? Certificate() : outcome().chain.value(index);
}

} // namespace kx::security
