#include "platform/core/RecordLine.h"

#include "platform/core/CLocale.h"

#include <QJsonDocument>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kx {

bool appendRecordLine(const char* variable, const QJsonObject& object, QString* error)
{
    const QByteArray file = qgetenv(variable);
    if (file.isEmpty())
        return true;
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    const int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = kx::systemErrorText(errno);
        return false;
    }
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    if (!written && error)
        *error = kx::systemErrorText(errno);
    ::close(fd);
    return written;
}

} // namespace kx
