/*
 * One C-locale object is made on first use and kept for the life of the process; error texts are
 * read through it, and a scope object puts it on the calling thread.
 */
#include "platform/core/CLocale.h"

#include <cstring>

namespace kx {

namespace {

locale_t cLocale()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

} // namespace

QString systemErrorText(int errorNumber)
{
    const locale_t c = cLocale();
    return QString::fromLocal8Bit(c ? ::strerror_l(errorNumber, c) : std::strerror(errorNumber));
}

CLocaleScope::CLocaleScope()
    : m_previous(cLocale() ? ::uselocale(cLocale()) : locale_t(nullptr))
{
}

CLocaleScope::~CLocaleScope()
{
    // Null when no C locale could be made, and then nothing was switched.
    if (m_previous)
        ::uselocale(m_previous);
}

} // namespace kx
