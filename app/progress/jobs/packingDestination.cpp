// Where a finished archive goes: the folder the packing settings name, made
// when missing, or beside the processed application.
#include "app/progress/jobs/workplace.h"

#include "app/progress/jobs/kxdProgressArchive.h"

#include "shared/document/DocumentSettingsKeys.h"

#include "shared/kit/BitMasks.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SafePathComponent.h"
#include "platform/system/HeldFolder.h"


namespace workplace {

namespace {

namespace keys = DocumentSettingsKeys;

constexpr quint64 kSpecificLocation = 1;

// The missing folder `folder`, made beneath its parent held as the person
// named it (one level, as a folder is made) and opened without following a
// link, so a link put at its parent's name while it is made is never made
// through: the folder held, or none.
std::shared_ptr<const kx::system::HeldFolder> makeFolderHeld(kx::FileItem folder)
{
    const kx::FileItem above = folder.parent();
    auto parent = above.isNull() ? kx::Expected<kx::system::HeldFolder>(kx::unexpected(QString()))
                                 : kx::system::HeldFolder::open(above.nativePath());
    if (!parent || !folder.createFolderIn(parent->descriptor()))
        return {};
    auto held = kx::system::HeldFolder::openSubFolder(*parent, folder.name());
    return held ? std::make_shared<const kx::system::HeldFolder>(std::move(*held)) : nullptr;
}

} // namespace

bool packingEmployee::prepareDestination()
{
    const auto record = item;
    m_destinationFolder.reset();
    // The identifier comes from the application's own texts: whatever it
    // holds, it names one entry of the destination folder.
    const QString name = kx::safePathComponent(record->identifier, QStringLiteral("_"));
    const DocumentDictionary& settings = *record->packingSnapshot;
    const QString folder = settings.value(keys::Packing::kDestinationPath).toString();
    const bool specific =
        Tarnkit::hasBitSet(quint64(settings.value(keys::Packing::kDestinationOptions).toInt64()), kSpecificLocation)
        && !folder.trimmed().isEmpty();
    if (specific) {
        record->file = kx::FileItem::resolvingAlias(folder);
        if (!record->file.isNull()) {
            const auto fail = [&](const QString& message) {
                record->setError(std::make_shared<kxErrorObject>(-3000, packing::kArchivesHelp,
                                                                 message + record->file.nativePath(), QString(),
                                                                 QString()),
                                 QStringLiteral("workplace.packingEmployee.prepareDestination"));
                removeFromQueue(record);
                removeEmployee(this);
                return false;
            };
            if (!record->file.exists()) {
                // The archive then goes in beneath the folder made.
                m_destinationFolder = makeFolderHeld(record->file);
                if (!m_destinationFolder)
                    return fail(QStringLiteral("Unable to create the destination folder at: "));
            } else if (!record->file.isFolder()) {
                return fail(QStringLiteral("Unable to create the destination folder because a file exists there "));
            }
            record->file = record->file.child(name);
        }
    }
    if (record->file.isNull()) {
        if (!record->sourceFile || record->sourceFile->file.isNull())
            throw kx::NilObjectException(QStringLiteral("workplace.packingEmployee.prepareDestination: no application"));
        record->file = record->sourceFile->file.parent().child(name);
    }
    record->setFilePath(record->file.nativePath());
    return true;
}

} // namespace workplace
