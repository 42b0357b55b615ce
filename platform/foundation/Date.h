// NSDate: an instant, as seconds since 1 January 1970 00:00:00 GMT.
#pragma once

#include "platform/foundation/Object.h"

#include <QDateTime>

namespace kx::ns {

class Date : public Object {
public:
    // Seconds between 1970 and the property-list epoch, 1 January 2001 GMT.
    static constexpr double kSecondsFrom1970To2001 = 978307200.0;

    static Ref<Date> withTimeIntervalSince1970(double seconds);
    static Ref<Date> withTimeIntervalSinceReferenceDate(double seconds);
    static Ref<Date> fromDateTime(const QDateTime& dateTime);

    double timeIntervalSince1970() const { return m_seconds; }
    double timeIntervalSinceReferenceDate() const { return m_seconds - kSecondsFrom1970To2001; }
    QDateTime toDateTime() const;

    bool isEqual(const Object* other) const override;
    QString description() const override;

private:
    Date(double seconds) : Object(Class::NSDate()), m_seconds(seconds) {}
    double m_seconds;
};

} // namespace kx::ns
