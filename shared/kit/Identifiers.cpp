/*
 * Takes a random QUuid and capitalises its lower-case hexadecimal digits.
 */
#include "shared/kit/Identifiers.h"

#include <QUuid>

namespace Tarnkit {

QString UUIDCreate()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace Tarnkit
