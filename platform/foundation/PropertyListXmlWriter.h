// Writes a property list as XML in the layout macOS writes: tab indents,
// entries in each dictionary's order, dates in UTC to the second, reals in
// their shortest exact form. A value XML cannot hold as it is (a date with a
// fraction, a NaN with a payload, a character XML 1.0 forbids) is refused with
// its place, never changed. The same objects always give the same bytes.
#pragma once

#include "platform/core/Expected.h"
#include "platform/foundation/Object.h"

#include <QByteArray>

namespace kx::ns {

class PropertyListXmlWriter {
public:
    // An error names the first object that a property list cannot hold.
    static Expected<QByteArray> write(const Object& root);

private:
    PropertyListXmlWriter() = default;
    Expected<void> writeObject(const Object& object, int depth, const QString& where);
    Expected<void> writeText(const char* tag, const QString& text, const QString& where);
    void indent(int depth);

    QByteArray m_out;
};

} // namespace kx::ns
