// This machine's magic database, opened in this process, for the items the
// stand-in does not describe itself. One handle serves one thread: the library
// keeps per-handle state while it reads a file.
#pragma once

#include <QString>

#include <optional>

struct magic_set; // the library's handle

namespace kx::tools::filekind {

class MagicDatabase {
public:
    // `followLinks` is the tool's -L; without it links are described, not followed.
    explicit MagicDatabase(bool followLinks);
    ~MagicDatabase();
    MagicDatabase(const MagicDatabase&) = delete;
    MagicDatabase& operator=(const MagicDatabase&) = delete;

    // The description the machine's file tool gives `path` with -b; no value when
    // the database could not be opened or the library gave no answer, so the
    // caller can ask the tool itself.
    std::optional<QString> describe(const QString& path);

private:
    ::magic_set* m_magic = nullptr;
};

} // namespace kx::tools::filekind
