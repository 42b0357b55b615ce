// Run-time failures as C++ exceptions: one class per kind of failure, all
// derived from RuntimeException, so a handler can catch one kind or all of
// them. Each carries a message and an error number (errno for I/O failures, 0
// when there is none), and className() names its kind for the unhandled-
// exception report and the logs. Each also keeps the return addresses of
// where it was made, which become function names only when a report asks.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

namespace kx {

class RuntimeException : public std::exception {
public:
    explicit RuntimeException(QString message = {}, int errorNumber = 0)
        : m_message(std::move(message)), m_errorNumber(errorNumber), m_what(m_message.toUtf8()),
          m_frames(captureCallStack())
    {
    }

    const QString& message() const { return m_message; }
    int errorNumber() const { return m_errorNumber; }
    const char* what() const noexcept override { return m_what.constData(); }
    virtual QString className() const { return QStringLiteral("RuntimeException"); }
    // The functions that were running where the exception was made, innermost
    // first: a name where the program exports one (demangled), else the
    // module's name and the offset in it.
    QStringList callStack() const;

private:
    // At most 64 return addresses, without this function's own.
    static QList<void*> captureCallStack();

    QString m_message;
    int m_errorNumber;
    QByteArray m_what;
    QList<void*> m_frames;
};

#define KX_RUNTIME_EXCEPTION(Name)                                                  \
    class Name : public RuntimeException {                                          \
    public:                                                                         \
        using RuntimeException::RuntimeException;                                   \
        QString className() const override { return QStringLiteral(#Name); }        \
    }

// A required object is none.
KX_RUNTIME_EXCEPTION(NilObjectException);
// A file or stream operation failed; the error number is the system's (errno).
KX_RUNTIME_EXCEPTION(IOException);
// An index or offset outside the object.
KX_RUNTIME_EXCEPTION(OutOfBoundsException);
// Text that a parser or converter cannot read.
KX_RUNTIME_EXCEPTION(UnsupportedFormatException);
// JSON text that does not parse, or a value that cannot be written as JSON.
KX_RUNTIME_EXCEPTION(JSONException);
// A dictionary or JSON key that is not there.
KX_RUNTIME_EXCEPTION(KeyNotFoundException);
// A value of another kind than the one asked for.
KX_RUNTIME_EXCEPTION(TypeMismatchException);
// A control placed where it cannot go (a parent that holds one already).
KX_RUNTIME_EXCEPTION(InvalidParentException);
// A database could not do what was asked of it; the message carries its own.
// (SQLiteDatabase itself never throws: its callers raise this.)
KX_RUNTIME_EXCEPTION(DatabaseException);

#undef KX_RUNTIME_EXCEPTION

} // namespace kx
