/*
 * Finds the component packages of an archive and reads the small XML files that describe them.
 * componentPackages settles the list first: it reads the Distribution, has
 * readDistributionReferences turn it into names, and checks each name against the archive. Those
 * names are then handed to componentEntry or componentFile, which build the path of one file
 * inside a component, and the bytes of a PackageInfo go on to readPackageInfo. No state is kept
 * between calls, and a failure comes back as text for the caller to show.
 */
#include "platform/tools/archive/ProductArchiveReader.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace kx::archive {

namespace {

// Cast to the signed type of QByteArrayView::size(), so that the comparisons do not mix signs. A
// text of exactly this size is still read.
constexpr qsizetype kMaxXmlBytes = qsizetype(kMostPackageXmlBytes);

// The empty component must give no leading slash: "" and "Bom" make "Bom", while "a.pkg" and "Bom"
// make "a.pkg/Bom".
QString joined(const QString& component, const QString& name)
{
    return component.isEmpty() ? name : component + QLatin1Char('/') + name;
}

} // namespace

Expected<QStringList> readDistributionReferences(QByteArrayView text)
{
    // Tested before toByteArray() copies the text for the parser.
    if (text.size() > kMaxXmlBytes)
        return unexpected(QStringLiteral("Distribution: larger than %1 bytes").arg(kMaxXmlBytes));
    QXmlStreamReader xml(text.toByteArray());
    QStringList references;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("pkg-ref"))
            continue;
        // This moves the reader on to the closing tag. Elements nested in the reference are
        // skipped, where the default behaviour would raise an error.
        const QString reference = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        // The text may be cut short here, so it is not looked at; the check after the loop reports
        // the error.
        if (xml.hasError())
            break;
        // A <pkg-ref> whose text is no reference, such as one that carries only attributes, is
        // passed over and not refused.
        if (!reference.startsWith(QLatin1Char('#')))
            continue;
        // Decoding comes before the checks, so an encoded slash is seen: "#a%2Fb.pkg" becomes
        // "a/b.pkg" and is refused, while "#My%20App.pkg" gives "My App.pkg".
        const QString name = QUrl::fromPercentEncoding(reference.mid(1).toUtf8());
        // A reference that leaves the archive's top level is not a component of it.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
            return unexpected(QStringLiteral("Distribution: the package reference \"%1\" is not a name inside the archive").arg(reference));
        if (!references.contains(name))
            references << name;
    }
    // Malformed XML discards the references already gathered: a partial list would silently leave
    // components out.
    if (xml.hasError())
        return unexpected(QStringLiteral("Distribution: line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    return references;
}

Expected<QStringList> componentPackages(const XarArchive& archive)
{
    const XarEntry* distribution = archive.find(QStringLiteral("Distribution"));
    if (!distribution) {
        // A bare component is returned as one empty name, which joined() turns into top-level
        // paths.
        if (archive.find(QStringLiteral("Bom")) && archive.find(QStringLiteral("PackageInfo")))
            return QStringList{QString()};
        return unexpected(QStringLiteral("the package has neither a Distribution nor a component's Bom and PackageInfo"));
    }
    // The reader's refusals name the entry.
    const Expected<QByteArray> text = archive.data(*distribution, kMostPackageXmlBytes);
    if (!text)
        return unexpected(text.error());
    Expected<QStringList> references = readDistributionReferences(*text);
    if (!references)
        return references;
    // Only the Bom is looked for here; another missing file of the component comes to light when
    // componentEntry is asked for it.
    for (const QString& name : *references)
        if (!archive.find(joined(name, QStringLiteral("Bom"))))
            return unexpected(QStringLiteral("the component package \"%1\" has no Bom").arg(name));
    if (references->isEmpty())
        return unexpected(QStringLiteral("Distribution: it names no component package"));
    return references;
}

Expected<const XarEntry*> componentEntry(const XarArchive& archive, const QString& component, const QString& name)
{
    const QString path = joined(component, name);
    const XarEntry* entry = archive.find(path);
    // On success the pointer is therefore never null, which componentFile relies on when it
    // dereferences twice.
    if (!entry)
        return unexpected(QStringLiteral("%1: not in the package").arg(path));
    return entry;
}

Expected<QByteArray> componentFile(const XarArchive& archive, const QString& component, const QString& name,
                                   std::uint64_t most)
{
    const auto entry = componentEntry(archive, component, name);
    if (!entry)
        return unexpected(entry.error());
    return archive.data(**entry, most);
}

Expected<PackageInfoFacts> readPackageInfo(QByteArrayView text)
{
    if (text.size() > kMaxXmlBytes)
        return unexpected(QStringLiteral("PackageInfo: larger than %1 bytes").arg(kMaxXmlBytes));
    QXmlStreamReader xml(text.toByteArray());
    // Also tells whether the root was seen: it stays empty until the first start element, which
    // must be <pkg-info>.
    std::optional<PackageInfoFacts> facts;
    bool payloadRead = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (!facts) {
            if (xml.name() != QLatin1String("pkg-info"))
                return unexpected(QStringLiteral("PackageInfo: the root element is <%1>, not <pkg-info>").arg(xml.name().toString()));
            facts.emplace();
            facts->identifier = attributes.value(QStringLiteral("identifier")).toString();
            facts->version = attributes.value(QStringLiteral("version")).toString();
            facts->installLocation = attributes.value(QStringLiteral("install-location")).toString();
            if (facts->installLocation.isEmpty())
                facts->installLocation = QStringLiteral("/");
            // The root is not skipped, so that the loop goes on to its children.
            continue;
        }
        // Only the <payload> right inside <pkg-info> speaks for the payload.
        if (xml.name() != QLatin1String("payload") || payloadRead) {
            // Skipping the whole subtree keeps a <payload> nested deeper from being met. A second
            // <payload> is skipped too, so the first one's counts stand.
            xml.skipCurrentElement();
            continue;
        }
        payloadRead = true;
        for (const char* name : {"installKBytes", "numberOfFiles"}) {
            const QString key = QLatin1String(name);
            // A missing attribute leaves its optional empty, which is different from a stated 0.
            if (!attributes.hasAttribute(key))
                continue;
            bool number = false;
            const QString value = attributes.value(key).toString();
            // Surrounding spaces are allowed, so " 12 " reads as 12. An empty value or one too
            // large for 64 bits leaves `number` false, and a leading sign is refused separately,
            // "+5" included.
            const std::uint64_t count = value.trimmed().toULongLong(&number);
            if (!number || value.trimmed().startsWith(u'-') || value.trimmed().startsWith(u'+'))
                return unexpected(QStringLiteral("PackageInfo: the payload's %1 \"%2\" is not a whole number").arg(key, value));
            (key == QLatin1String("installKBytes") ? facts->installKBytes : facts->numberOfFiles) = count;
        }
        xml.skipCurrentElement();
    }
    // What follows the element's attributes has never been needed whole: a
    // package damaged there still says where it installs.
    if (facts)
        return *facts;
    if (xml.hasError())
        return unexpected(QStringLiteral("PackageInfo: line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    return unexpected(QStringLiteral("PackageInfo: no <pkg-info> element"));
}

} // namespace kx::archive
