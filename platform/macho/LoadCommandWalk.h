// One walk over a Mach-O load-command list, for every reader of one: the
// commands one at a time, each head (cmd, cmdsize) read in the file's byte
// order through bounds-checked fields, and the first command that breaks the
// list with where and why. The walk judges only the list's shape; the caller
// gives its limits as a value (where the list lies, how many commands, the
// alignment it wants of their sizes), reads what it needs from each command,
// and words a break as it must.
//
// A head is read from the bytes given, not only from the list: a reader that
// passes the whole slice sees the size of a command that starts at the end of
// the list (and that size then breaks it), as the readers always have.
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <iterator>
#include <optional>

namespace kx::macho {

// One load command: `at` is where its 8-byte head starts in the bytes given,
// `index` its place in the list, from 0.
struct LoadCommand {
    std::uint32_t cmd = 0;
    std::uint32_t cmdsize = 0;
    std::uint64_t at = 0;
    std::uint64_t index = 0;
};

// How a reader holds its list.
struct LoadCommandLimits {
    std::uint64_t start = 0;       // where the first command starts in the bytes
    std::uint64_t end = 0;         // just behind the list (start + sizeofcmds)
    std::uint64_t count = 0;       // the most commands to hand out (ncmds)
    std::uint32_t alignment = 1;   // each cmdsize a multiple of this
};

// Where a list breaks, and why.
struct LoadCommandBreak {
    enum class Kind {
        HeadOutside,     // the head does not lie wholly inside the bytes
        SizeBelowHead,   // cmdsize below 8
        SizeMisaligned,  // cmdsize not a multiple of the alignment
        PastList,        // cmdsize runs past the end of the list
    };
    Kind kind = Kind::HeadOutside;
    LoadCommand command;           // the command that breaks it, its head as read (zero where it lies outside)
    std::uint64_t missingAt = 0;   // HeadOutside: the first head field past the bytes
};

class LoadCommandWalk {
public:
    // `bytes` must outlive the walk.
    LoadCommandWalk(QByteArrayView bytes, bool littleEndian, const LoadCommandLimits& limits);

    // The next command; none once `count` were handed out, or at a break.
    std::optional<LoadCommand> next();
    // Why the walk stopped early; none while it goes on and once it handed
    // out `count` commands.
    const std::optional<LoadCommandBreak>& broken() const { return m_broken; }
    // How many commands were handed out: the index of the next.
    std::uint64_t index() const { return m_index; }
    // Where the command after the last one handed out starts.
    std::uint64_t position() const { return m_position; }

    // for (const LoadCommand& command : walk): the commands up to the end of
    // the count or the break; broken() says which it was.
    class Iterator {
    public:
        using value_type = LoadCommand;
        using difference_type = std::ptrdiff_t;
        explicit Iterator(LoadCommandWalk* walk) : m_walk(walk), m_current(walk->next()) {}
        const LoadCommand& operator*() const { return *m_current; }
        const LoadCommand* operator->() const { return &*m_current; }
        Iterator& operator++()
        {
            m_current = m_walk->next();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return !m_current; }

    private:
        LoadCommandWalk* m_walk;
        std::optional<LoadCommand> m_current;
    };
    Iterator begin() { return Iterator(this); }
    std::default_sentinel_t end() const { return {}; }

private:
    std::optional<LoadCommand> breakAt(LoadCommandBreak::Kind kind, const LoadCommand& command, std::uint64_t missingAt = 0);

    QByteArrayView m_bytes;
    bool m_little = true;
    LoadCommandLimits m_limits;
    std::uint64_t m_index = 0;
    std::uint64_t m_position = 0;
    std::optional<LoadCommandBreak> m_broken;
};

} // namespace kx::macho
