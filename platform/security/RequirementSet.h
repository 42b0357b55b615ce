// The requirement set (blob 0xFADE0C01) of signature slot 2: an index of
// {type, offset} followed by the requirement blobs, in ascending type order.
// codesign writes an empty set for ad-hoc signatures; ld64.lld writes none.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/Requirement.h"

#include <QList>

#include <cstdint>
#include <optional>

namespace kx::codesign {

enum class RequirementType : std::uint32_t {
    Host = 1,
    Guest = 2,
    Designated = 3,
    Library = 4,
    Plugin = 5,
};

class RequirementSet {
public:
    struct Entry {
        std::uint32_t type = 0;
        Requirement requirement;
        bool operator==(const Entry& other) const = default;
    };

    static Expected<RequirementSet> parse(QByteArrayView blob);
    QByteArray serialize() const;

    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    std::optional<Requirement> requirement(RequirementType type) const;
    std::optional<Requirement> designated() const { return requirement(RequirementType::Designated); }
    // Replaces or adds, keeping ascending type order.
    void setRequirement(RequirementType type, const Requirement& requirement);

    bool operator==(const RequirementSet& other) const = default;

private:
    QList<Entry> m_entries;
};

} // namespace kx::codesign
