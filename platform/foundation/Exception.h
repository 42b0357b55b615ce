// The failure the platform raises where Foundation would throw: a named
// exception ("NSRangeException", "NSInvalidArgumentException", …) and a reason.
#pragma once

#include <QString>

#include <stdexcept>

namespace kx::ns {

// what() gives the name and reason joined as UTF-8, while name() and reason() keep them apart for
// a handler that chooses by name.
class Exception : public std::runtime_error {
public:
    // The joined text is built from the parameters because the base is constructed before m_name
    // and m_reason.
    Exception(const QString& name, const QString& reason)
        : std::runtime_error((name + QStringLiteral(": ") + reason).toStdString()), m_name(name), m_reason(reason) {}

    const QString& name() const { return m_name; }
    const QString& reason() const { return m_reason; }

    // Like the two makers below it, returns the exception instead of throwing it, so the throw
    // stays at the call site.
    static Exception immutable(const char* method)
    {
        return Exception(QStringLiteral("NSInternalInconsistencyException"),
                         QStringLiteral("%1: mutating method sent to immutable object").arg(QLatin1String(method)));
    }
    static Exception nilArgument(const char* method)
    {
        return Exception(QStringLiteral("NSInvalidArgumentException"),
                         QStringLiteral("%1: attempt to insert nil object").arg(QLatin1String(method)));
    }
    static Exception range(const char* method, quint64 index, quint64 count)
    {
        // Index 5 with count 3 reads "index 5 beyond bounds [0 .. 2]". A zero count is handled
        // apart because the unsigned count - 1 would wrap.
        return Exception(QStringLiteral("NSRangeException"),
                         QStringLiteral("%1: index %2 beyond bounds [0 .. %3]")
                             .arg(QLatin1String(method)).arg(index).arg(count == 0 ? QStringLiteral("0) (empty") : QString::number(count - 1)));
    }

private:
    QString m_name;
    QString m_reason;
};

} // namespace kx::ns
