/*
 * Steps a cursor through the list: next() checks one head against the bytes and the limits, then
 * either moves past the command or records a break that ends the walk for good.
 */
#include "platform/macho/LoadCommandWalk.h"

#include <QtEndian>

namespace kx::macho {

LoadCommandWalk::LoadCommandWalk(QByteArrayView bytes, bool littleEndian, const LoadCommandLimits& limits)
    : m_bytes(bytes), m_little(littleEndian), m_limits(limits), m_position(limits.start)
{
}

std::optional<LoadCommand> LoadCommandWalk::next()
{
    if (m_broken || m_index >= m_limits.count)
        return std::nullopt;
    LoadCommand command;
    command.at = m_position;
    command.index = m_index;
    const std::uint64_t size = std::uint64_t(m_bytes.size());
    // A start past the bytes leaves 0, where plain subtraction would wrap to a huge value.
    const std::uint64_t left = m_position <= size ? size - m_position : 0;
    // With 6 bytes left cmd fits but cmdsize does not, so missingAt is m_position + 4.
    if (left < 8)
        return breakAt(LoadCommandBreak::Kind::HeadOutside, command, left < 4 ? m_position : m_position + 4);
    const char* head = m_bytes.data() + m_position;
    command.cmd = m_little ? qFromLittleEndian<std::uint32_t>(head) : qFromBigEndian<std::uint32_t>(head);
    command.cmdsize = m_little ? qFromLittleEndian<std::uint32_t>(head + 4) : qFromBigEndian<std::uint32_t>(head + 4);
    if (command.cmdsize < 8)
        return breakAt(LoadCommandBreak::Kind::SizeBelowHead, command);
    if (m_limits.alignment > 1 && command.cmdsize % m_limits.alignment != 0)
        return breakAt(LoadCommandBreak::Kind::SizeMisaligned, command);
    // Testing the position first keeps the subtraction from wrapping.
    if (m_position > m_limits.end || command.cmdsize > m_limits.end - m_position)
        return breakAt(LoadCommandBreak::Kind::PastList, command);
    // Moved only after the checks above pass, so at a break index() and position() still tell the
    // failing command.
    ++m_index;
    m_position += command.cmdsize;
    return command;
}

std::optional<LoadCommand> LoadCommandWalk::breakAt(LoadCommandBreak::Kind kind, const LoadCommand& command,
                                                    std::uint64_t missingAt)
{
    m_broken = LoadCommandBreak{kind, command, missingAt};
    return std::nullopt;
}

} // namespace kx::macho
