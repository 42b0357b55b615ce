/*
 * Keeps one static list of file types and the index of the project document in it; start() fills
 * both, and the two readers only hand out what that list holds.
 */
#include "helper/HelperFileTypes.h"

namespace FileTypes1 {
namespace {

// Written once at start-up, on the helper's one thread, before anything reads it.
QList<FileType>& registry()
{
    static QList<FileType> types;
    return types;
}

// Stays -1 until start() has run, which is how start() knows a repeat and kestrixDocument()
// answers null.
qsizetype gDocumentIndex = -1;

} // namespace

void start()
{
    if (gDocumentIndex >= 0)
        return;
    FileType document;
    document.Name = QStringLiteral("Kestrix Document");
    document.Extensions = QStringLiteral("kx4");
    document.Imported = false;
    document.ConformsTo = QStringLiteral("public.data, public.directory, public.item, com.apple.package");
    document.UTI = QStringLiteral("com.tarnwell.kestrix4.document");
    registry().append(document);
    gDocumentIndex = registry().size() - 1;
}

const FileType* kestrixDocument()
{
    return gDocumentIndex >= 0 ? &registry().at(gDocumentIndex) : nullptr;
}

const QList<FileType>& allTypes()
{
    return registry();
}

} // namespace FileTypes1
