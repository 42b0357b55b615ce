#include "platform/foundation/Date.h"


#include <cmath>

namespace kx::ns {

Ref<Date> Date::withTimeIntervalSince1970(double seconds)
{
    return withTimeIntervalSinceReferenceDate(seconds - kSecondsFrom1970To2001);
}

Ref<Date> Date::withTimeIntervalSinceReferenceDate(double seconds)
{
    return Ref<Date>::adopt(new Date(seconds));
}

Ref<Date> Date::fromDateTime(const QDateTime& dateTime)
{
    return withTimeIntervalSince1970(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toDateTime() const
{
    // A binary list may hold any real as a date: one beyond every clock
    // (NaN, the infinities, 1e300) is no moment, rather than a cast out of range.
    const double ms = std::floor(timeIntervalSince1970() * 1000.0);
    if (!(std::fabs(ms) < 9.0e18))
        return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
}

bool Date::isEqual(const Object* other) const
{
    const auto* date = dynamic_cast<const Date*>(other);
    return date && date->m_since2001 == m_since2001;
}

QString Date::description() const
{
    return toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}

} // namespace kx::ns
