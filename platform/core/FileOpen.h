// Opens a file for a reading stream and turns the system's refusal into the
// framework's IOException (errno and its text). Private to the stream classes;
// a stream that writes is made over a file opened beneath a held folder
// (BinaryStream::over).
#pragma once

#include "platform/core/FileItem.h"

#include <QFile>

#include <memory>

namespace kx {

// Raises NilObjectException for a none item and IOException when the file
// cannot be opened for reading.
std::unique_ptr<QFile> openFileToRead(const FileItem& file);

[[noreturn]] void raiseIOError(int error, const QString& path);
// The error the system reported last (EIO when it set none).
[[noreturn]] void raiseLastIOError(const QString& path);

// What a stream's file still buffers, written out; IOException when it cannot be.
void flushFile(QFile* file, const QString& path);
// Flushes and closes the file and lets it go; IOException when the buffered
// bytes could not be written (the file is closed either way). Nothing for none.
void closeFile(std::unique_ptr<QFile>& file, const QString& path);

} // namespace kx
