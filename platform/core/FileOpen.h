// Opens a file for a stream and turns the system's refusal into the
// framework's IOException (errno and its text). Private to the stream classes.
#pragma once

#include "platform/core/FileItem.h"

#include <QFile>

#include <memory>

namespace kx {

enum class FileAccess { Read, ReadWrite, CreateTruncate, Append };

// Raises NilObjectException for a none item and IOException when the file
// cannot be opened (a locked file refuses writing with EPERM).
std::unique_ptr<QFile> openFile(const FileItem& file, FileAccess access);

[[noreturn]] void raiseIOError(int error, const QString& path);

} // namespace kx
