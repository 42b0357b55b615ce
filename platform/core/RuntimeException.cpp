#include "platform/core/RuntimeException.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>

namespace kx {

QList<void*> RuntimeException::captureCallStack()
{
    void* frames[65];
    const int count = backtrace(frames, 65);
    QList<void*> result;
    for (int i = 1; i < count; ++i)
        result.append(frames[i]);
    return result;
}

namespace {

// "module(symbol+0x1f) [0x…]" as backtrace_symbols writes it.
QString frameName(const char* line)
{
    const QString text = QString::fromLocal8Bit(line);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return text;
    const QString module = text.left(open).section(QLatin1Char('/'), -1);
    const QString inside = text.mid(open + 1, close - open - 1);
    const qsizetype plus = inside.lastIndexOf(QLatin1Char('+'));
    const QString symbol = plus < 0 ? inside : inside.left(plus);
    if (symbol.isEmpty())
        return module + inside;
    int status = 0;
    char* demangled = abi::__cxa_demangle(symbol.toLocal8Bit().constData(), nullptr, nullptr, &status);
    if (status != 0 || !demangled)
        return symbol;
    const QString name = QString::fromLocal8Bit(demangled);
    std::free(demangled);
    return name;
}

} // namespace

QStringList RuntimeException::callStack() const
{
    QStringList result;
    if (m_frames.isEmpty())
        return result;
    char** lines = backtrace_symbols(m_frames.data(), int(m_frames.size()));
    if (!lines)
        return result;
    for (qsizetype i = 0; i < m_frames.size(); ++i)
        result.append(frameName(lines[i]));
    std::free(lines);
    return result;
}

} // namespace kx
