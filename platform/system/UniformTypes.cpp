/*
 * Answers questions about type identifiers from two hashes built once over the declaration table,
 * and classifies items on disk. Lookups fold letter case on both sides. An extension without a
 * declaration is packed into a dynamic identifier, which holds the extension itself and can be
 * unpacked without any stored state. Conformance is a depth-first climb through the declared
 * parents, and conformsTo() searches its result. typeOfFile() combines the item's mode bits, its
 * name and the alias check, where the order of the tests decides which one wins.
 */
#include "platform/system/UniformTypes.h"

#include "platform/system/AliasFile.h"
#include "platform/system/UniformTypeTable.h"

#include <QHash>

#include <sys/stat.h>

#include <cstring>

namespace kx::system::uti {

namespace {

struct Registry {
    QHash<QString, const TypeDeclaration*> byIdentifier;   // lower-case identifier
    QHash<QString, const TypeDeclaration*> byExtension;    // lower-case extension

    Registry()
    {
        for (const TypeDeclaration* d = typeDeclarations(); d->identifier; ++d) {
            byIdentifier.insert(QString::fromLatin1(d->identifier).toLower(), d);
            for (const QString& extension : QString::fromLatin1(d->extensions).split(' ', Qt::SkipEmptyParts)) {
                // The first row to claim an extension keeps it, whereas byIdentifier.insert()
                // above would let a later duplicate replace an earlier row.
                if (!byExtension.contains(extension.toLower()))
                    byExtension.insert(extension.toLower(), d);
            }
        }
    }
};

const Registry& registry()
{
    // Built on first use, and the language guarantees a single construction even when threads
    // arrive together. It is not changed afterwards.
    static const Registry instance;
    return instance;
}

const TypeDeclaration* declaration(const QString& identifier)
{
    // value() yields a null pointer for an identifier that is not in the hash, which the callers
    // take as "not declared".
    return registry().byIdentifier.value(identifier.toLower());
}

// Dynamic identifiers carry their tag ("?0=6:1=<extension>") in a base-32 text of
// lower-case letters and digits, so identifiers stay case-insensitive.
constexpr char kDynamicAlphabet[] = "abcdefghkmnpqrstuvwxyz0123456789";
constexpr char kDynamicPrefix[] = "dyn.a";
constexpr char kExtensionTag[] = "?0=6:1=";

// Packs the bytes, highest bit first, into groups of five. The tag starts with "?0", bits 00111111
// 00110000, so the first groups are 7, 28 and 24 and the text begins "dyn.ah62". At most 12 bits
// are pending at a time, so older bits shifted out of the 32-bit buffer do no harm.
QString encodeDynamic(const QByteArray& tag)
{
    QString result = QString::fromLatin1(kDynamicPrefix);
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : tag) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            result += QChar(kDynamicAlphabet[(buffer >> bits) & 31]);
        }
    }
    // One to four bits are left over; they are padded with zeros on the right to fill a last
    // character.
    if (bits > 0)
        result += QChar(kDynamicAlphabet[(buffer << (5 - bits)) & 31]);
    return result;
}

QByteArray decodeDynamic(const QString& identifier)
{
    QByteArray result;
    quint32 buffer = 0;
    int bits = 0;
    // sizeof counts the terminating zero, hence the - 1: five characters are skipped.
    const QString body = identifier.mid(int(sizeof kDynamicPrefix) - 1).toLower();
    for (const QChar c : body) {
        const char* found = std::strchr(kDynamicAlphabet, c.toLatin1());
        // strchr() also finds the terminator when asked for a zero byte, which is what toLatin1()
        // gives for a character outside Latin-1. The second test rejects that case.
        if (!found || !*found)
            return {};
        buffer = (buffer << 5) | quint32(found - kDynamicAlphabet);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            result += char((buffer >> bits) & 0xff);
        }
    }
    // Fewer than eight bits may remain; they are the encoder's padding and are dropped.
    return result;
}

void collect(const QString& identifier, QStringList& into)
{
    // Skipping what is already listed keeps each type once when parents share an ancestor, and
    // would also end the recursion if declarations formed a loop.
    for (const QString& known : into) {
        if (known.compare(identifier, Qt::CaseInsensitive) == 0)
            return;
    }
    into << identifier;
    if (isDynamic(identifier)) {
        collect(QStringLiteral("public.data"), into);
        return;
    }
    // An undeclared identifier stays in the list but contributes no parents.
    if (const TypeDeclaration* d = declaration(identifier)) {
        for (const QString& parent : QString::fromLatin1(d->conformsTo).split(' ', Qt::SkipEmptyParts))
            collect(parent, into);
    }
}

QString extensionOfName(const QString& name)
{
    // A leading dot starts a hidden name, not an extension.
    const int dot = name.lastIndexOf('.');
    // Only the last part counts: "a.tar.gz" gives "gz", while ".profile" and "name." give nothing.
    return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace

bool isDynamic(const QString& identifier)
{
    return identifier.startsWith(QLatin1String(kDynamicPrefix), Qt::CaseInsensitive);
}

bool isDeclared(const QString& identifier)
{
    return declaration(identifier) != nullptr;
}

QString identifierForExtension(const QString& extension)
{
    if (const TypeDeclaration* d = registry().byExtension.value(extension.toLower()))
        return QString::fromLatin1(d->identifier);
    return encodeDynamic(QByteArray(kExtensionTag) + extension.toUtf8());
}

QString description(const QString& identifier)
{
    const TypeDeclaration* d = declaration(identifier);
    return d ? QString::fromLatin1(d->description) : QString();
}

QString preferredExtension(const QString& identifier)
{
    if (isDynamic(identifier)) {
        const QByteArray tag = decodeDynamic(identifier);
        // A dynamic identifier that fails to decode, or carries some other tag, has no extension
        // to give back.
        return tag.startsWith(kExtensionTag) ? QString::fromUtf8(tag.mid(int(sizeof kExtensionTag) - 1)) : QString();
    }
    const TypeDeclaration* d = declaration(identifier);
    return d ? QString::fromLatin1(d->extensions).section(' ', 0, 0) : QString();
}

QStringList conformance(const QString& identifier)
{
    QStringList result;
    if (!identifier.isEmpty())
        collect(identifier, result);
    return result;
}

bool conformsTo(const QString& identifier, const QString& parent)
{
    if (identifier.isEmpty() || parent.isEmpty())
        return false;
    for (const QString& type : conformance(identifier)) {
        if (type.compare(parent, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Works from the item itself and then its name. A link is reported before its name is considered,
// so a link called "x.app" is public.symlink.
QString typeOfFile(const QString& path)
{
    const QByteArray native = path.toUtf8();
    struct stat item {};
    if (path.isEmpty() || ::lstat(native.constData(), &item) != 0)
        return {};
    // Empty sections are skipped, so "/a/x.app/" still gives "x.app".
    const QString name = path.section('/', -1, -1, QString::SectionSkipEmpty);
    const QString extension = extensionOfName(name);
    const TypeDeclaration* declared =
        extension.isEmpty() ? nullptr : registry().byExtension.value(extension.toLower());

    if (S_ISLNK(item.st_mode))
        return QStringLiteral("public.symlink");
    if (S_ISDIR(item.st_mode)) {
        if (declared && declared->kind == TypeKind::Folder)
            return QString::fromLatin1(declared->identifier);
        // A folder on another device than its parent is where a volume is mounted.
        struct stat parent {};
        // The root's ".." is the root itself, so comparing devices cannot reveal it and the path
        // is tested by name. If the parent cannot be examined, the item counts as a plain folder.
        const QByteArray parentPath = native + "/..";
        if (path == QLatin1String("/") ||
            (::stat(parentPath.constData(), &parent) == 0 && parent.st_dev != item.st_dev))
            return QStringLiteral("public.volume");
        return QStringLiteral("public.folder");
    }
    if (!S_ISREG(item.st_mode))
        return QStringLiteral("public.item");
    // Comes before the extension test, so an alias file named "x.txt" is still an alias.
    if (AliasFile::isAlias(path))
        return QStringLiteral("com.apple.alias-file");
    if (declared && declared->kind == TypeKind::File)
        return QString::fromLatin1(declared->identifier);
    // A declared file extension has already won here: an executable "run.sh" is a shell script. An
    // executable with an unknown extension ends up as public.unix-executable, not as a dynamic
    // type.
    if (item.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return QStringLiteral("public.unix-executable");
    if (extension.isEmpty())
        return QStringLiteral("public.data");
    // A plain file named like a bundle ("x.app") is not one: its kind is unknown.
    return encodeDynamic(QByteArray(kExtensionTag) + extension.toUtf8());
}

} // namespace kx::system::uti
