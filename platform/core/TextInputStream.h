// Text read from a file as UTF-8 (bytes taken as they are, a byte-order mark
// included). Opening failures raise IOException.
#pragma once

#include "platform/core/FileItem.h"

#include <QByteArray>
#include <QString>

namespace kx {

class TextInputStream {
public:
    static TextInputStream open(const FileItem& file);

    // The rest of the file.
    QString readAll();
    // The next line without its end (LF, CR LF or CR); empty at the end.
    QString readLine();
    bool atEnd() const { return m_position >= m_bytes.size(); }
    void close() { m_bytes.clear(); m_position = 0; }

private:
    explicit TextInputStream(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QByteArray m_bytes;
    qsizetype m_position = 0;
};

} // namespace kx
