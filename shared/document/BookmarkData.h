// Reading the path out of macOS bookmark data (the "book" format that
// bookmark files and stored folder references use). Only the path
// components are read; volume, file-identifier and security-scope entries
// are ignored, and nothing is resolved against a live file system. Every
// offset is checked against the data, and the chain of tables of contents is
// followed a bounded number of times.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace BookmarkData {

// The absolute path the bookmark names ("/" joined with its path
// components), or nothing when the data holds none or is not bookmark data.
std::optional<QString> path(const QByteArray& data);

} // namespace BookmarkData
