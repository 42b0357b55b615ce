#include "platform/core/RecordLine.h"

#include "platform/core/BeneathRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace kx {

bool appendRecordLine(const char* variable, const QJsonObject& object, QString* error)
{
    const QByteArray file = qgetenv(variable);
    if (file.isEmpty())
        return true;
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    // Beneath the record's folder as held now, never through a link at its name.
    const QFileInfo record(QFile::decodeName(file));
    auto folder = BeneathRoot::open(record.absolutePath());
    const auto appended =
        folder ? folder->appendTo(record.fileName(), line, 0600) : Expected<void>(unexpected(folder.error()));
    if (!appended && error)
        *error = appended.error();
    return bool(appended);
}

} // namespace kx
