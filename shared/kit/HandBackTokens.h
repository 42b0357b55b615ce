// One-time tokens that mark a kx4:// hand-back URL as written by a helper run
// of this user on this Mac, and carry the run's session log to the GUI. The
// helper writes a file named by 128 random bits into "HandBack" in the GUI's
// Application Support folder (folder 0700, file 0600, reached beneath the
// held state root) holding the URL without its token item and the log, each
// ended by a line feed, sealed with this user's record key
// (RecordSeal::sealed), and adds "token=<hex>" to the URL. The GUI accepts a
// token once: the file must be the user's, a plain file no one else may read
// or write, at most 15 minutes old, and hold the seal of the URL it came
// with; it is deleted as soon as it is looked at, whether it matched or not.
#pragma once

#include "platform/core/Clock.h"

#include <QByteArray>
#include <QString>

namespace HandBackTokens {

inline constexpr qint64 kLifetimeSeconds = 15 * 60;
inline const QString kTokenKey = QStringLiteral("token");

// <Application Support>/com.tarnwell.kestrix4RG2/HandBack
QString folder();

// The longest log a token file carries (UTF-8 bytes); the helper shortens a
// longer one.
inline constexpr qsizetype kMaximumLogBytes = 16 * 1024 * 1024;

// The URL with "&token=<hex>" added, after writing the token file with `log`;
// the URL unchanged (and the reason in `error`) when the file cannot be
// written.
QString addToken(const QString& url, QString& error);
QString addToken(const QString& url, const QString& log, QString& error);

// The URL's token item removed (the last "token=" item); `token` receives its
// value, empty when there is none.
QByteArray withoutToken(const QByteArray& url, QString& token);

// Removes the token file of a URL that was never handed over, and the log in
// it with it.
void withdraw(const QByteArray& url);

// Whether `url` carries a valid token; the token file is removed either way.
// `log` receives the log the token carried.
bool redeem(const QByteArray& url, const kx::Clock& clock, QString* log = nullptr);

// Removes the token files past their lifetime that nothing redeemed (a
// hand-back that never arrived): each the user's own plain file with a
// token's name whose seal holds; the number removed.
int removeExpired(const kx::Clock& clock);

} // namespace HandBackTokens
