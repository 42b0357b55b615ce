// The byte primitives of the code-signature readers and writers. Every field
// of a signature is big-endian and found by an offset from its blob's start.
// ByteCursor is the one bounds-checked read: a read past the end records one
// reason naming the blob and the field, and later reads are answered with
// zeros, so a parser reads a whole header and checks `ok()` once.
// Sums of file values go through checkedAdd/checkedMul.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace kx::codesign {

std::optional<std::uint64_t> checkedAdd(std::uint64_t a, std::uint64_t b);
std::optional<std::uint64_t> checkedMul(std::uint64_t a, std::uint64_t b);

class ByteCursor {
public:
    // `subject` names the blob in messages ("CodeDirectory").
    ByteCursor(QByteArrayView bytes, QString subject) : m_bytes(bytes), m_subject(std::move(subject)) {}

    std::uint64_t size() const { return static_cast<std::uint64_t>(m_bytes.size()); }
    std::uint8_t u8(std::uint64_t offset, const char* field);
    std::uint16_t u16(std::uint64_t offset, const char* field);
    std::uint32_t u32(std::uint64_t offset, const char* field);
    std::uint64_t u64(std::uint64_t offset, const char* field);
    // `length` bytes at `offset`; empty after a failure.
    QByteArrayView bytes(std::uint64_t offset, std::uint64_t length, const char* field);
    // The NUL-terminated string at `offset` (without the NUL); the NUL must lie inside.
    QByteArray cString(std::uint64_t offset, const char* field);

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // Records a reason (the first one is kept).
    void fail(const QString& reason);
    const QString& subject() const { return m_subject; }

private:
    // The one primitive: checks offset <= size && length <= size - offset.
    const char* take(std::uint64_t offset, std::uint64_t length, const char* field);

    QByteArrayView m_bytes;
    QString m_subject;
    QString m_error;
};

class ByteWriter {
public:
    void u8(std::uint8_t value) { m_bytes.append(static_cast<char>(value)); }
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void u64(std::uint64_t value);
    void bytes(QByteArrayView value) { m_bytes.append(value); }
    void zeros(qsizetype count) { m_bytes.append(count, '\0'); }
    // Zero-fills to a multiple of `alignment`, counted from `origin` bytes before this buffer.
    void padTo(std::uint64_t alignment, std::uint64_t origin = 0);
    // Overwrites a big-endian u32 written earlier (lengths known only at the end).
    void patchU32(qsizetype offset, std::uint32_t value);

    qsizetype size() const { return m_bytes.size(); }
    const QByteArray& data() const { return m_bytes; }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

// Hex text of bytes, lower case ("2c9f1b48…").
QString hexText(QByteArrayView bytes);

} // namespace kx::codesign
