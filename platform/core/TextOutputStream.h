// Text written to a file as UTF-8 without a byte-order mark. Opening failures
// and write failures raise IOException (errno and its text).
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

class QFile;

namespace kx {

class TextOutputStream {
public:
    // A new, empty file (an existing one is emptied).
    [[deprecated("by path: use kx::system::writeOwnFile beneath a held folder (platform/system/OwnWrite.h)")]]
    static TextOutputStream create(const FileItem& file);
    // Appends to the file, making it when missing.
    [[deprecated("by path: use kx::system::openOwnFileToAppend beneath a held folder (platform/system/OwnWrite.h)")]]
    static TextOutputStream append(const FileItem& file);

    TextOutputStream(TextOutputStream&&) noexcept;
    TextOutputStream& operator=(TextOutputStream&&) noexcept;
    ~TextOutputStream();

    void write(const QString& text);
    void writeLine(const QString& text);   // followed by the line end
    QString lineEnding() const { return m_lineEnding; }
    void setLineEnding(const QString& ending) { m_lineEnding = ending; }
    void flush();
    void close();

private:
    TextOutputStream(std::unique_ptr<QFile> file, QString path);
    std::unique_ptr<QFile> m_file;
    QString m_path;
    QString m_lineEnding = QStringLiteral("\n");
};

} // namespace kx
