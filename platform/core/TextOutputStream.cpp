/*
 * Opens a file emptied or for appending, then encodes text on each write() and passes it to the
 * QFile it owns. The path is kept beside the handle so that later errors can name the file.
 */
#include "platform/core/TextOutputStream.h"

#include "platform/core/FileOpen.h"

#include <cerrno>

namespace kx {

TextOutputStream::TextOutputStream(std::unique_ptr<QFile> file, QString path)
    : m_file(std::move(file)), m_path(std::move(path)) {}
TextOutputStream::TextOutputStream(TextOutputStream&&) noexcept = default;
TextOutputStream& TextOutputStream::operator=(TextOutputStream&&) noexcept = default;

TextOutputStream::~TextOutputStream()
{
    // A moved-from stream holds no file.
    if (m_file)
        m_file->close();
}

TextOutputStream TextOutputStream::create(const FileItem& file)
{
    return TextOutputStream(openFile(file, FileAccess::CreateTruncate), file.nativePath());
}

TextOutputStream TextOutputStream::append(const FileItem& file)
{
    return TextOutputStream(openFile(file, FileAccess::Append), file.nativePath());
}

void TextOutputStream::write(const QString& text)
{
    if (!m_file || !m_file->isOpen())
        raiseIOError(EBADF, m_path);
    const QByteArray bytes = text.toUtf8();
    // Counts bytes, not characters: "é" is one character but two bytes. A short write is a failure
    // too.
    if (m_file->write(bytes) != bytes.size())
        raiseLastIOError(m_path);
}

void TextOutputStream::writeLine(const QString& text)
{
    write(text + m_lineEnding);
}

void TextOutputStream::flush()
{
    flushFile(m_file.get(), m_path);
}

void TextOutputStream::close()
{
    closeFile(m_file, m_path);
}

} // namespace kx
