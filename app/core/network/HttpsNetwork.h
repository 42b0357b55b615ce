// The HTTP side shared by the update engine (the feed fetcher and the archive
// download) and the notarization client (Apple's log of a submission): one
// kind of network manager that speaks HTTPS only and always checks the
// server's certificate chain and name. QtNetwork only, no widgets.
//
// A GET or HEAD is read by the program itself (HttpsReply.h), within bounds on
// what comes before the body that no real server reaches: a header block of
// kMostHeaderBytes (the status line and every header line with their line
// ends) and kMostHeaderLines lines. An answer past either ends at once in
// ProtocolFailure with a text that says which, and costs no more memory.
//
// A request for any other scheme never reaches the network: it ends at once,
// asynchronously like any failed request, with ProtocolUnknownError and a text
// that names the address. Certificate checks cannot be switched off; tests add
// the authority of their local server to the trusted ones instead.
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>

namespace HttpsNetwork {

inline constexpr qsizetype kMostHeaderBytes = 64 * 1024;
inline constexpr int kMostHeaderLines = 100;

QNetworkAccessManager* newManager(QObject* parent);

// The configuration every request carries: the system's authorities plus any
// that a test added, and peer verification on.
QSslConfiguration sslConfiguration();

// Trusts these authorities as well as the system's, for the rest of the
// process (tests only; an empty list forgets the added ones).
void setExtraCertificateAuthorities(const QList<QSslCertificate>& authorities);

} // namespace HttpsNetwork
