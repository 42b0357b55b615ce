// The C library's services that follow the locale, in the C locale's form
// whatever locale the program runs in. Qt's application object takes the
// environment's locale for the C library (LC_ALL, LANG): from then on
// strerror gives the environment's language ("Datei oder Verzeichnis nicht
// gefunden") and strtod and printf read and write numbers with its decimal
// sign ("1,5"). The program's texts, the tools' messages and the files it
// writes and reads keep the C form; the user's formats come from QLocale.
#pragma once

#include <QString>

#include <locale.h>

namespace kx {

// The C library's text for an error number, in English ("No such file or
// directory").
QString systemErrorText(int errorNumber);

// While it lives, the C library on this thread reads and writes numbers in
// the C form ("1.5"), for libraries that parse or print them with strtod and
// printf (libplist's XML reader).
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

} // namespace kx
