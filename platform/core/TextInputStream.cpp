/*
 * Loads the whole file into memory on open, then hands it out from one position that readAll() and
 * readLine() share.
 */
#include "platform/core/TextInputStream.h"

#include "platform/core/FileOpen.h"

namespace kx {

TextInputStream TextInputStream::open(const FileItem& file)
{
    const std::unique_ptr<QFile> handle = openFileToRead(file);
    QByteArray bytes = handle->readAll();
    // readAll() returns whatever it got before a failure, so the error state has to be asked for
    // separately.
    if (handle->error() != QFileDevice::NoError)
        raiseLastIOError(file.nativePath());
    return TextInputStream(std::move(bytes));
}

QString TextInputStream::readAll()
{
    const QString text = QString::fromUtf8(m_bytes.constData() + m_position, m_bytes.size() - m_position);
    m_position = m_bytes.size();
    return text;
}

QString TextInputStream::readLine()
{
    const qsizetype start = m_position;
    qsizetype end = start;
    while (end < m_bytes.size() && m_bytes.at(end) != '\n' && m_bytes.at(end) != '\r')
        ++end;
    m_position = end;
    if (m_position < m_bytes.size()) {
        // CR LF counts as one end: in "a\r\nb" the position goes from 1 to 3, so no empty line
        // appears between.
        if (m_bytes.at(m_position) == '\r' && m_position + 1 < m_bytes.size() && m_bytes.at(m_position + 1) == '\n')
            ++m_position;
        ++m_position;
    }
    return QString::fromUtf8(m_bytes.constData() + start, end - start);
}

} // namespace kx
