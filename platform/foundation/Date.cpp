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
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(timeIntervalSince1970() * 1000.0)), Qt::UTC);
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
