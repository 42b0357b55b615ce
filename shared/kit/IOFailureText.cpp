/*
 * Joins the failure's message, or strerror's text when that is empty, with the error number; the
 * file plays no part.
 */
#include "shared/kit/IOFailureText.h"

#include <cstring>

namespace Tarnkit {

QString ioExceptionMessageStandIn(const kx::IOException& failure, const kx::FileItem& file)
{
    Q_UNUSED(file);
    QString text = failure.message();
    if (text.isEmpty())
        text = QString::fromLocal8Bit(std::strerror(failure.errorNumber()));
    return text + QStringLiteral(" errorCode: ") + QString::number(failure.errorNumber());
}

} // namespace Tarnkit
