/*
 * Decides whether a drag may be dropped by testing its items in order and stopping at the first
 * one that matches. A file is tried before text, picture and raw data within an item. MIME data is
 * first made into a DragItem, so both accepts forms share one set of tests. The file test is also
 * a free function, usable without a DropTypes.
 */
#include "platform/ui/interaction/DropTypes.h"

#include "platform/system/UniformTypes.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/PasteboardTypes.h"
#include "platform/ui/kernel/TypeNames.h"

#include <QFileInfo>
#include <QMimeData>

namespace kx::ui {

namespace {

// A dot at the very start does not count: "/a/Foo.app/" gives "app", "x.tar.gz" gives "gz",
// ".profile" and "name." give nothing.
QString extensionOf(const QString& path)
{
    QString name = path;
    while (name.endsWith(QLatin1Char('/')) && name.size() > 1)
        name.chop(1);
    name = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// The file's type: what it is on disk, else what its extension says.
QString typeOfPath(const QString& path)
{
    const QString onDisk = kx::system::uti::typeOfFile(path);
    if (!onDisk.isEmpty())
        return onDisk;
    const QString extension = extensionOf(path);
    // A missing file without an extension still gets a type, so it can match "public.data".
    return extension.isEmpty() ? QStringLiteral("public.data")
                               : kx::system::uti::identifierForExtension(extension);
}

} // namespace

void DropTypes::AcceptFileDrop(const QString& type)
{
    if (!type.isEmpty() && !m_fileTypes.contains(type))
        m_fileTypes.append(type);
}

void DropTypes::acceptRawDataDrop(const QString& type)
{
    // Letter case is ignored here, while AcceptFileDrop compares exactly and would keep both "JPG"
    // and "jpg".
    if (!type.isEmpty() && !m_rawTypes.contains(type, Qt::CaseInsensitive))
        m_rawTypes.append(type);
}

void DropTypes::clear()
{
    m_fileTypes.clear();
    m_rawTypes.clear();
    m_text = false;
    m_picture = false;
}

bool DropTypes::isEmpty() const
{
    return m_fileTypes.isEmpty() && m_rawTypes.isEmpty() && !m_text && !m_picture;
}

bool DropTypes::acceptsFile(const QString& path) const
{
    return fileMatchesTypes(path, m_fileTypes);
}

bool fileMatchesTypes(const QString& path, const QStringList& typeNames)
{
    if (path.isEmpty())
        return false;
    QString fileType;   // found once, when an identifier asks for it
    const QString extension = extensionOf(path);
    for (const QString& name : typeNames) {
        const ResolvedType resolved = TypeNames::resolve(name);
        if (resolved.any)
            return true;
        if (!extension.isEmpty() && resolved.extensions.contains(extension, Qt::CaseInsensitive))
            return true;
        for (const QString& identifier : resolved.identifiers) {
            // The type found for one identifier is kept for the remaining identifiers and names. A
            // match by extension returns before the disk is asked.
            if (fileType.isEmpty())
                fileType = typeOfPath(path);
            if (kx::system::uti::conformsTo(fileType, identifier))
                return true;
        }
    }
    return false;
}

bool DropTypes::accepts(const DragItem& drag) const
{
    for (int i = 0; i < drag.itemCount(); ++i) {
        const QMimeData& item = drag.itemData(i);
        // An item without a file gives a null FileItem, which acceptsFile refuses, so the tests
        // below still get their turn.
        if (acceptsFile(DragItem::fileOf(item)))
            return true;
        if (m_text && pasteboard::hasText(item))
            return true;
        if (m_picture && pasteboard::hasPicture(item))
            return true;
        for (const QString& type : m_rawTypes) {
            if (pasteboard::hasType(item, type))
                return true;
        }
    }
    return false;
}

bool DropTypes::accepts(const QMimeData& data) const
{
    return accepts(DragItem::fromMimeData(data));
}

} // namespace kx::ui
