#include "platform/security/RequirementSet.h"

#include "platform/security/CodeSignatureBytes.h"
#include "platform/security/CodeSignatureTypes.h"
#include "platform/security/SuperBlob.h"

#include <algorithm>

namespace kx::codesign {

namespace {
// Types 1–5 exist; a set never lists more.
constexpr std::uint32_t kMaxEntries = 16;
}

Expected<RequirementSet> RequirementSet::parse(QByteArrayView input)
{
    const QString subject = QStringLiteral("Requirements");
    auto blob = blobBytes(input, BlobMagic::RequirementSet, 12, subject);
    if (!blob)
        return unexpected(blob.error());
    ByteCursor c(*blob, subject);
    const std::uint32_t count = c.u32(8, "count");
    if (count > kMaxEntries)
        return unexpected(QStringLiteral("Requirements: count %1 exceeds the limit of %2").arg(count).arg(kMaxEntries));
    c.bytes(12, std::uint64_t(count) * 8, "index");
    if (!c.ok())
        return unexpected(c.error());
    RequirementSet set;
    const std::uint64_t indexEnd = 12 + std::uint64_t(count) * 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t type = c.u32(12 + 8 * std::uint64_t(i), "type");
        const std::uint32_t offset = c.u32(16 + 8 * std::uint64_t(i), "offset");
        if (offset < indexEnd || offset >= c.size())
            return unexpected(QStringLiteral("Requirements: entry %1 (type %2) offset %3 lies outside the blobs").arg(i).arg(type).arg(offset));
        if (std::any_of(set.m_entries.begin(), set.m_entries.end(), [type](const Entry& e) { return e.type == type; }))
            return unexpected(QStringLiteral("Requirements: type %1 appears twice").arg(type));
        auto requirement = Requirement::parse(blob->sliced(offset));
        if (!requirement)
            return unexpected(QStringLiteral("Requirements: entry %1 (type %2): %3").arg(i).arg(type).arg(requirement.error()));
        set.m_entries.append({type, std::move(*requirement)});
    }
    return set;
}

QByteArray RequirementSet::serialize() const
{
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(BlobMagic::RequirementSet));
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(m_entries.size()));
    QList<QByteArray> blobs;
    std::uint32_t at = 12 + 8 * static_cast<std::uint32_t>(m_entries.size());
    for (const Entry& entry : m_entries) {
        blobs << entry.requirement.serialize();
        out.u32(entry.type);
        out.u32(at);
        at += static_cast<std::uint32_t>(blobs.last().size());
    }
    for (const QByteArray& blob : blobs)
        out.bytes(blob);
    out.patchU32(4, static_cast<std::uint32_t>(out.size()));
    return out.take();
}

std::optional<Requirement> RequirementSet::requirement(RequirementType type) const
{
    for (const Entry& entry : m_entries) {
        if (entry.type == static_cast<std::uint32_t>(type))
            return entry.requirement;
    }
    return std::nullopt;
}

void RequirementSet::setRequirement(RequirementType type, const Requirement& requirement)
{
    const auto number = static_cast<std::uint32_t>(type);
    for (Entry& entry : m_entries) {
        if (entry.type == number) {
            entry.requirement = requirement;
            return;
        }
    }
    const auto at = std::find_if(m_entries.begin(), m_entries.end(), [number](const Entry& e) { return e.type > number; });
    m_entries.insert(at, Entry{number, requirement});
}

} // namespace kx::codesign
