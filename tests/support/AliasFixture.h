// An alias a test puts in its own scratch folder: the bytes the alias layer
// makes for `targetPath`, written at `aliasPath` (a file there replaced).
// The program itself writes aliases only beneath a held folder
// (Tarnkit::createAliasIn); a fixture names its places by path.
#pragma once

#include "platform/core/Expected.h"
#include "platform/system/AliasFile.h"

#include <QSaveFile>

namespace kxtest {

inline kx::Expected<void> writeAlias(const QString& aliasPath, const QString& targetPath)
{
    const kx::Expected<QByteArray> contents = kx::system::AliasFile::contentsFor(targetPath);
    if (!contents)
        return kx::unexpected(contents.error());
    QSaveFile file(aliasPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(*contents) != contents->size() || !file.commit())
        return kx::unexpected(QStringLiteral("Cannot write the alias \"%1\": %2").arg(aliasPath, file.errorString()));
    return {};
}

} // namespace kxtest
