#include "platform/core/RuntimeException.h"

#include "platform/core/FrameSymbols.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// Whether backtrace_symbols found no name for the frame: "module(+0x1f)".
bool hasNoSymbol(const char* line)
{
    const char* open = std::strchr(line, '(');
    return open && (open[1] == '+' || open[1] == ')');
}

// A frame the dynamic linker has no name for, named from its module's own
// symbol table; empty when that has none either.
QString tableName(void* frame)
{
    Dl_info info {};
    if (dladdr(frame, &info) == 0 || !info.dli_fname)
        return {};
    // The program itself goes by the name it was started with, which the
    // folder it started in gave meaning to; its own file is always here.
    const bool program = std::strcmp(info.dli_fname, program_invocation_name) == 0;
    const QString path = program ? QStringLiteral("/proc/self/exe") : QString::fromLocal8Bit(info.dli_fname);
    const QString raw = FrameSymbols::nameAt(frame, path, info.dli_fbase);
    if (raw.isEmpty())
        return {};
    // The parts an optimised build cuts out of a function ("….cold",
    // "….constprop.0", "….isra.0") are reported as the function they came from.
    QByteArray mangled = raw.toLatin1();
    if (const qsizetype dot = mangled.indexOf('.'); dot > 0)
        mangled.truncate(dot);
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    if (status != 0 || !demangled)
        return QString::fromLatin1(mangled);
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
    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        QString name = frameName(lines[i]);
        // "module+0x…": nothing exported there. An optimised build keeps
        // static functions, lambdas and its clones of exported ones out of
        // the dynamic symbols; the module's file may still name them.
        if (hasNoSymbol(lines[i])) {
            const QString named = tableName(m_frames[i]);
            if (!named.isEmpty())
                name = named;
        }
        result.append(name);
    }
    std::free(lines);
    return result;
}

} // namespace kx
