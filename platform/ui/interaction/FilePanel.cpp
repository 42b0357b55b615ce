/*
 * Translates the types a caller allows into file-name extensions, recognises packages, and turns
 * chosen aliases into the items they stand for. Type names go through TypeNames, and the
 * identifiers that come back are expanded with the declared-type table into one entry per name
 * plus one merged list.
 */
#include "platform/ui/interaction/FilePanel.h"

#include "platform/ui/interaction/OpenPanel.h"

#include "platform/system/AliasFile.h"
#include "platform/system/UniformTypeTable.h"
#include "platform/system/UniformTypes.h"
#include "platform/ui/kernel/TypeNames.h"

#include <QFileInfo>

namespace kx::ui {

namespace {

// The first spelling stays: "JPG" followed by "jpg" leaves only "JPG".
void appendOnce(QStringList& list, const QString& value)
{
    if (!value.isEmpty() && !list.contains(value, Qt::CaseInsensitive))
        list.append(value);
}

// Every extension of the type and of the declared types that conform to it,
// so "public.image" stands for PNG, JPEG and the others.
QStringList extensionsOfIdentifier(const QString& identifier)
{
    namespace uti = kx::system::uti;
    QStringList extensions;
    // A dynamic identifier gives at most its one preferred extension, and the declared types are
    // not searched.
    if (uti::isDynamic(identifier)) {
        appendOnce(extensions, uti::preferredExtension(identifier));
        return extensions;
    }
    // The table ends at the entry with a null identifier. Each entry's extensions are one string
    // parted by spaces, so "jpg jpeg" adds two.
    for (const uti::TypeDeclaration* type = uti::typeDeclarations(); type->identifier; ++type) {
        if (!uti::conformsTo(QString::fromLatin1(type->identifier), identifier))
            continue;
        for (const QString& extension : QString::fromLatin1(type->extensions).split(u' ', Qt::SkipEmptyParts))
            appendOnce(extensions, extension);
    }
    return extensions;
}

} // namespace

PanelTypes resolvePanelTypes(const QStringList& typeNames)
{
    namespace uti = kx::system::uti;
    PanelTypes types;
    // PanelTypes starts with any set, so no names means any file.
    if (typeNames.isEmpty())
        return types;
    types.any = false;
    for (const QString& name : typeNames) {
        const ResolvedType resolved = TypeNames::resolve(name);
        if (resolved.any) {
            types.any = true;
            continue;
        }
        PanelTypes::Entry entry;
        // The leading dot goes, so ".jpg" and "jpg" count as one.
        for (const QString& extension : resolved.extensions)
            appendOnce(entry.extensions, extension.startsWith(u'.') ? extension.mid(1) : extension);
        QString description;
        for (const QString& identifier : resolved.identifiers) {
            // A panel also takes plain extensions ("jpg") where identifiers go.
            const bool plainExtension = !identifier.contains(u'.') && !uti::isDeclared(identifier);
            // "jpg" has no dot and is not declared, so it stands for itself; "public.jpeg" has a
            // dot and goes through the table.
            const QStringList extensions = plainExtension ? QStringList{identifier} : extensionsOfIdentifier(identifier);
            for (const QString& extension : extensions)
                appendOnce(entry.extensions, extension);
            // The first identifier with a description names the entry; later ones add only
            // extensions.
            if (description.isEmpty())
                description = uti::description(plainExtension ? uti::identifierForExtension(identifier) : identifier);
        }
        // A name without extensions gets no entry. When no name gives any, the lists are empty but
        // any stays false, which is not the same answer as "any file".
        if (entry.extensions.isEmpty())
            continue;
        entry.label = description.isEmpty() ? name : description;
        for (const QString& extension : std::as_const(entry.extensions))
            appendOnce(types.extensions, extension);
        types.entries.append(entry);
    }
    if (types.any) {
        types.extensions.clear();
        types.entries.clear();
    }
    return types;
}

bool isFilePackage(const QString& path)
{
    namespace uti = kx::system::uti;
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    // isDir follows links, so a link that gets here points at an existing folder, and its type is
    // read there.
    const QString item = info.isSymLink() ? info.canonicalFilePath() : path;
    const QString type = uti::typeOfFile(item);
    return !type.isEmpty() && uti::conformsTo(type, QStringLiteral("com.apple.package"));
}

QStringList OpenPanel::answeredPaths(const QStringList& chosen) const
{
    if (!resolvesAliases)
        return chosen;
    QStringList paths;
    for (const QString& path : chosen) {
        const auto target = kx::system::AliasFile::isAlias(path) ? kx::system::AliasFile::resolve(path)
                                                                  : kx::Expected<QString>(path);
        // An alias that cannot be resolved keeps its own path, so the answer has one path per
        // chosen item, in the same order.
        paths << (target ? *target : path);
    }
    return paths;
}

} // namespace kx::ui
