// NSDate: an instant, held as the property lists hold it, seconds since
// 1 January 2001 00:00:00 GMT, so a date read from a file is written back with
// the same bits.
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

    double timeIntervalSince1970() const { return m_since2001 + kSecondsFrom1970To2001; }
    double timeIntervalSinceReferenceDate() const { return m_since2001; }
    QDateTime toDateTime() const;

    bool isEqual(const Object* other) const override;
    QString description() const override;

private:
    explicit Date(double since2001) : Object(Class::NSDate()), m_since2001(since2001) {}
    double m_since2001;
};

} // namespace kx::ns
