#include "platform/ui/text/FontFamilies.h"

#include <QFont>

#include <algorithm>
#include <iterator>

namespace kx::ui::text {

namespace {

// DejaVu (fonts-dejavu-core) for the system's own faces, the metric clones
// of fonts-urw-base35 for Courier and Helvetica: what fontconfig itself gives
// for these names where only scripts/setup's fonts are installed.
constexpr StandIn kStandIns[] = {
    {"Menlo", "DejaVu Sans Mono", true},
    {"Monaco", "DejaVu Sans Mono", true},
    {"SF Mono", "DejaVu Sans Mono", true},
    {"Courier", "Nimbus Mono PS", true},
    {"Helvetica", "Nimbus Sans", false},
    {"Helvetica Neue", "DejaVu Sans", false},
    {"Lucida Grande", "DejaVu Sans", false},
};

// Compares whole names: "menlo" is found, "Menlo Bold" is not. The result points into the static
// table, or is null.
const StandIn* find(const QString& family)
{
    const auto found = std::find_if(std::begin(kStandIns), std::end(kStandIns), [&](const StandIn& entry) {
        return family.compare(QLatin1String(entry.family), Qt::CaseInsensitive) == 0;
    });
    return found == std::end(kStandIns) ? nullptr : found;
}

} // namespace

std::span<const StandIn> standIns()
{
    return kStandIns;
}

QString standInFamily(const QString& family)
{
    const StandIn* entry = find(family);
    return entry ? QString::fromLatin1(entry->standIn) : QString();
}

bool isFixedPitchFamily(const QString& family)
{
    const StandIn* entry = find(family);
    return entry && entry->fixedPitch;
}

QString fixedPitchStandIn()
{
    return standInFamily(QStringLiteral("Menlo"));
}

QStringList drawnFamilies(const QString& family)
{
    const QString standIn = standInFamily(family);
    if (standIn.isEmpty())
        return {family};
    return {standIn, family};
}

QString familyName(const QStringList& families)
{
    if (families.size() >= 2 && !families.at(0).isEmpty() && families.at(0) == standInFamily(families.at(1)))
        return families.at(1);
    return families.value(0);
}

QString familyName(const QFont& font)
{
    return familyName(font.families());
}

} // namespace kx::ui::text
