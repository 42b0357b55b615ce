/*
 * Answers type questions by combining the system's type database, the shared workspace and the
 * item's name.
 */
#include "shared/kit/UniformTypeIdentifiers.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/system/UniformTypes.h"

#include <QStringList>

namespace Tarnkit {

bool UTTypeConformsTo(const QString& identifier, const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        // The direct comparison comes first, so an identifier matches itself whatever the system
        // knows of it.
        if (sameText(candidate, identifier) || kx::system::uti::conformsTo(identifier, candidate))
            return true;
    }
    return false;
}

bool UTTypeConformsTo(const QString& identifier, std::initializer_list<QString> candidates)
{
    return UTTypeConformsTo(identifier, QStringList(candidates));
}

QString UTI(const kx::FileItem& item)
{
    requireItem(item, "Tarnkit.UTI");
    if (item.exists())
        return AppKit::startedWorkspace("Tarnkit.UTI").typeOfFile(item.nativePath());
    // There is no file to inspect, so the name alone decides.
    return UTIForExtension(nameExtension(item));
}

QString UTIDescription(const kx::FileItem& item)
{
    return kx::system::uti::description(UTI(item));
}

QString UTIForExtension(const QString& extensionOrName)
{
    // A dot marks a whole name: "photo.jpg" is cut to "jpg", while "jpg" is used as it is. A name
    // without a dot, such as "README", is therefore taken for an extension.
    const bool isName = extensionOrName.contains(QLatin1Char('.'));
    return kx::system::uti::identifierForExtension(isName ? nameExtension(extensionOrName) : extensionOrName);
}

QString UTIPreferredExtension(const QString& identifier, bool shortForm)
{
    const QString extension =
        AppKit::startedWorkspace("Tarnkit.UTIPreferredExtension").preferredFilenameExtensionForType(identifier);
    // Only these two are shortened, whatever their letter case; others come back as the workspace
    // gave them.
    if (shortForm) {
        if (sameText(extension, QStringLiteral("jpeg")))
            return QStringLiteral("jpg");
        if (sameText(extension, QStringLiteral("tiff")))
            return QStringLiteral("tif");
    }
    return extension;
}

} // namespace Tarnkit
