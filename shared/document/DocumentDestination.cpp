#include "shared/document/DocumentDestination.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/SafePathComponent.h"

namespace destinationKeys = DocumentSettingsKeys::Destination;

DocumentDestination DocumentDestination::of(const Foundation::NSMutableDictionary* section)
{
    DocumentDestination destination;
    if (!section)
        return destination;
    // An unsigned bit set: opening refuses any number but these bits, so
    // neither can be lost to a sign or a fraction here.
    const quint64 options = section->value(destinationKeys::kOptions.key).toUInt64();
    destination.m_toFolder = Tarnkit::hasBitSet(options, destinationKeys::kToFolder);
    destination.m_useSubfolder = Tarnkit::hasBitSet(options, destinationKeys::kUseSubfolder);
    destination.m_path = section->value(destinationKeys::kPath.key).toString();
    destination.m_subFolderName = section->value(destinationKeys::kSubFolderName.key).toString();
    return destination;
}

DocumentDestination DocumentDestination::of(const kestrixDocument& document)
{
    return of(document.destination.get());
}

DocumentDestination::PathForm DocumentDestination::pathForm() const
{
    if (m_path.trimmed().isEmpty())
        return PathForm::Blank;
    // A relative path would depend on the program's current folder.
    if (!m_path.startsWith(QLatin1Char('/')) || m_path.contains(QChar(u'\0')))
        return PathForm::NotAbsolute;
    return PathForm::Absolute;
}

std::optional<kx::FileItem> DocumentDestination::chosenFolder() const
{
    if (!m_toFolder || pathForm() != PathForm::Absolute)
        return std::nullopt;
    return kx::FileItem(m_path);
}

QString DocumentDestination::subFolder(dynamicTextReplacement* replacer) const
{
    if (!m_useSubfolder)
        return {};
    QString name;
    if (!m_subFolderName.trimmed().isEmpty() && replacer)
        name = replacer->replace(m_subFolderName, QString());
    name = kx::safePathComponent(name, QStringLiteral("_"));
    return name.trimmed().isEmpty() ? QString() : name;
}
