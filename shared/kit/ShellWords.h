// The words a POSIX shell would make of one stored command-line fragment, so
// that codesign arguments kept as shell text (a quoted identity, an escaped
// entitlements path, the user's own extra options) can run as an argument
// list. Only quoting is honoured: single quotes keep everything literally;
// inside double quotes a backslash escapes only `"`, `$`, `` ` ``, `\` and a
// line feed; outside quotes it escapes any character; a backslash before a
// line feed joins the lines. Words are split at blanks, tabs and line feeds.
//
// Nothing is expanded, globbed or substituted, and operators (";", "|", "&",
// "<", ">", parentheses, "#") are ordinary characters: the text can never run
// a second command or redirect anything.
#pragma once

#include "platform/core/Expected.h"

#include <QString>
#include <QStringList>

namespace Tarnkit {

// The words, or the reason the text cannot be split (a quote left open).
kx::Expected<QStringList> splitShellWords(const QString& text);

} // namespace Tarnkit
