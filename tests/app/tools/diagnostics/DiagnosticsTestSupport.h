// What the diagnostics tests share: the workspace record (what would open),
// a mail address decoded by python3's urllib.parse, and md5sum of bytes.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kxtest::diagnostics {

// The arguments of every workspace action recorded in `recordFile`.
QStringList openedAddresses(const QString& recordFile);
// "<action> <first argument>" of every workspace action recorded.
QStringList recordedActions(const QString& recordFile);
// A "mailto:" or "https:" address: {"scheme", "path", "host", "keys": [...], "values": {key: value}}.
QJsonObject decodedAddress(const QString& address);
// md5sum's digest of the bytes, upper case.
QString md5sum(const QByteArray& bytes);

} // namespace kxtest::diagnostics
