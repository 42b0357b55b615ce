// A path written as one word of a POSIX shell command line (bash or sh read
// it back unchanged). Commands themselves run from argument lists; this form is
// for the command lines the helper logs and the paths its error records name,
// which users copy into a terminal.
#pragma once

#include <QString>

namespace kxhelper::checks {

// The 26 shell metacharacters (blank ! " # $ % & ' ( ) * , : ; < = > ? [ ] \ `
// { } | ~) and the tab get a backslash; a newline, which a backslash cannot
// carry, becomes a newline between single quotes. Everything else is copied.
QString escapePOSIXPath(const QString& path);

} // namespace kxhelper::checks
