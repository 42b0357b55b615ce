// Writes the starting inputs of the fuzz targets whose formats only our own
// writers make: help indexes, alias files, error lines, requirement blobs,
// DER entitlements, a signature signed with the kit's Developer ID identity
// (and its CMS), a notarization ticket, compressed disk images (of a pattern,
// and of the ISO images xorriso made in <seed folder>/_volumes/) and signed
// xar containers. Everything else comes from the fixture kit and the real
// tools through make-seeds.py, which runs first.
//   fuzz-seed-maker <fixture kit> <help book> <seed folder>
// Nothing here reads the clock: signing times are an hour into the signing
// certificate's validity, and disk images get a fixed segment identifier, so
// the seeds of one kit are the same every run (but for the signing time
// OpenSSL's CMS_sign puts into the ticket, which its reader does not check).

#include "app/tools/help/HTMLPage.h"
#include "app/tools/help/TWLexiconCreator.h"
#include "platform/core/JSONItem.h"
#include "platform/security/Certificate.h"
#include "platform/security/Identity.h"
#include "platform/security/NotarizationTicket.h"
#include "platform/security/RequirementCompiler.h"
#include "platform/security/SignatureBuilder.h"
#include "platform/system/AliasFile.h"
#include "tests/support/AliasFixture.h"
#include "platform/tools/archive/Bom.h"
#include "platform/tools/archive/Udif.h"
#include "platform/tools/archive/Xar.h"
#include "shared/document/kxErrorObject.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace kx::codesign;

// Selector bytes of the fuzz targets that read several formats.
constexpr char kSignature = 0, kRequirementSet = 2, kRequirement = 3, kEntitlementsDer = 4;
constexpr char kCms = 0, kTicket = 1;

QString seedRoot;
QByteArray signedTicket;   // the notary's ticket, also stapled to a package

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "fuzz-seed-maker: %s\n", qPrintable(what));
    std::exit(1);
}

template <typename T>
T need(kx::Expected<T> value, const QString& what)
{
    if (!value)
        fail(what + QStringLiteral(": ") + value.error());
    return std::move(*value);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    return file.readAll();
}

void writeSeed(const QString& reader, const QString& name, const QByteArray& bytes)
{
    const QString folder = seedRoot + u'/' + reader;
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write ") + file.fileName());
}

// A disk image with the segment identifier of its trailer fixed: the writer
// takes a random one, as hdiutil does, and no reader checks it.
QByteArray fixedSegment(QByteArray image)
{
    constexpr qsizetype kSegmentIdAt = 64;   // within the 512-byte trailer
    image.replace(image.size() - 512 + kSegmentIdAt, 16, QByteArray(16, '\x5e'));
    return image;
}

QByteArray selected(char selector, const QByteArray& bytes)
{
    return QByteArray(1, selector) + bytes;
}

kx::security::Identity identity(const QString& certs, const QString& name)
{
    const auto certificate = need(kx::security::Certificate::fromFile(certs + u'/' + name + ".pem"), name);
    const QByteArray pem = readFile(certs + u'/' + name + ".key");
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key)
        fail(QStringLiteral("cannot read the key of ") + name);
    kx::security::Identity result(certificate, key);
    EVP_PKEY_free(key);
    return result;
}

void helpIndex(const QString& helpBook)
{
    // Each page's record under a few of its words, as the indexer files them.
    TWLexiconCreator writer;
    QDirIterator pages(helpBook, QDir::Files, QDirIterator::Subdirectories);
    QStringList keys{QStringLiteral("signing"), QStringLiteral("help"), QStringLiteral("Notarize"),
                     QStringLiteral("x")};
    int n = 0;
    while (pages.hasNext()) {
        const QString path = pages.next();
        HTMLPage page{kx::FileItem(path)};
        page.decomposeText(HTMLPage::decodePage(readFile(path)));
        kx::JSONItem records = kx::JSONItem::newArray();
        records.setCompact(true);
        records.append(page.JSONItemValue());
        writer.setValue(keys.at(n % keys.size()) + QString::number(n), records.toString());
        ++n;
    }
    writeSeed(QStringLiteral("help-index"), QStringLiteral("book.helpindex"), writer.createMemoryBlock().toByteArray());

    TWLexiconCreator small;
    small.meta = kx::JSONItem::parse(QStringLiteral(R"({"title":"Help","version":2})"));
    small.setValue(QStringLiteral("abc"), QStringLiteral(R"([{"path":"a.html"}])"));
    writeSeed(QStringLiteral("help-index"), QStringLiteral("meta.helpindex"), small.createMemoryBlock().toByteArray());
}

void errorLines()
{
    writeSeed(QStringLiteral("error-record"), QStringLiteral("full.line"),
              kxErrorObject(-20, QStringLiteral("troubleshooting/issuesCodeSigning.html"), QStringLiteral("Signing failed"),
                            QStringLiteral("Try again"), QStringLiteral("/tmp/A \"b\".app"))
                  .lineValue()
                  .toUtf8());
    writeSeed(QStringLiteral("error-record"), QStringLiteral("short.line"),
              kxErrorObject(1, QStringLiteral("t"), QStringLiteral("m\u00e9\t"), QString(), QString()).lineValue().toUtf8());
}

void aliasFile(const QString& kit)
{
    // To a folder and to a file.
    QDir().mkpath(seedRoot + QStringLiteral("/alias-file"));
    for (const auto& [name, target] : {std::pair{"Sample alias", "/bundle/Sample.app"},
                                       std::pair{"Info alias", "/bundle/Sample.app/Contents/Info.plist"}}) {
        const auto made = kxtest::writeAlias(seedRoot + QStringLiteral("/alias-file/") + QLatin1String(name),
                                                        kit + QLatin1String(target));
        if (!made)
            fail(QStringLiteral("alias: ") + made.error());
    }
}

void signatures(const QString& kit)
{
    const QString certs = kit + QStringLiteral("/certs");
    static const QString texts[] = {
        QStringLiteral("identifier \"com.example.sample\" and anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6]"
                       " /* exists */ and certificate leaf[subject.OU] = A1B2C3D4E5"),
        QStringLiteral("cdhash H\"0102030405060708090a0b0c0d0e0f1011121314\" or info[CFBundleVersion] >= \"1.2\""),
    };
    for (int i = 0; i < 2; ++i)
        writeSeed(QStringLiteral("code-signature"), QStringLiteral("requirement-%1").arg(i),
                  selected(kRequirement, need(RequirementCompiler::compile(texts[i]), texts[i]).serialize()));

    SignatureParameters parameters;
    parameters.identifier = "com.example.sample";
    parameters.teamIdentifier = QByteArray("A1B2C3D4E5");
    parameters.runtime = 0x000D0000;
    parameters.requirements = need(RequirementCompiler::compileSet(QStringLiteral("designated => ") + texts[0]),
                                   QStringLiteral("requirement set"));
    const QByteArray entitlementsXml = readFile(seedRoot + QStringLiteral("/plist/entitlements.xml.plist"));
    parameters.entitlements = need(Entitlements::fromXml(entitlementsXml), QStringLiteral("entitlements"));
    const QByteArray der = need(EntitlementsDer::encode(parameters.entitlements->plist().get()), QStringLiteral("DER"));
    parameters.entitlementsDer = need(EntitlementsDer::parse(EntitlementsDer::fromPlist(parameters.entitlements->plist().get())
                                                                 ->serialize()),
                                      QStringLiteral("DER blob"));
    parameters.identity = identity(certs, QStringLiteral("developer-id-application"));
    parameters.chain = {need(kx::security::Certificate::fromFile(certs + QStringLiteral("/developer-id-ca.pem")), QStringLiteral("CA")),
                        need(kx::security::Certificate::fromFile(certs + QStringLiteral("/root-ca.pem")), QStringLiteral("root"))};
    parameters.signingTime = parameters.identity.certificate().notBefore().addSecs(3600);
    const QByteArray code = readFile(kit + QStringLiteral("/macho/exe-x86_64-macos10.13")).left(8192);
    const SuperBlob signature = need(SignatureBuilder::build(parameters, code, std::uint64_t(code.size())), QStringLiteral("signature"));

    writeSeed(QStringLiteral("code-signature"), QStringLiteral("signed-signature"), selected(kSignature, signature.serialize()));
    writeSeed(QStringLiteral("code-signature"), QStringLiteral("requirement-set"),
              selected(kRequirementSet, parameters.requirements.serialize()));
    writeSeed(QStringLiteral("code-signature"), QStringLiteral("entitlements-der"), selected(kEntitlementsDer, der));
    if (const auto wrapper = signature.blob(0x10000))
        writeSeed(QStringLiteral("static-code"), QStringLiteral("cms"),
                  selected(kCms, need(unwrapBlob(*wrapper), QStringLiteral("CMS"))));

    const auto notary = identity(certs, QStringLiteral("notary"));
    const auto ticket = need(NotarizationTicket::sign({QByteArray(20, '\x11'), QByteArray(20, '\x22')},
                                                      notary.certificate().notBefore().addSecs(3600), notary),
                             QStringLiteral("ticket"));
    writeSeed(QStringLiteral("static-code"), QStringLiteral("ticket"), selected(kTicket, ticket));
    signedTicket = ticket;
}

} // namespace

// Small images of each compression, and a container with a folder, files
// and the room of a signature with a certificate.
void archives(const QString& kit)
{
    QByteArray disk(96 * 1024, '\0');
    for (qsizetype i = 0; i < disk.size(); i += 7)
        disk[i] = char(i);
    for (const auto format : {kx::archive::DiskImageFormat::UDZO, kx::archive::DiskImageFormat::UDBZ,
                              kx::archive::DiskImageFormat::ULMO}) {
        writeSeed(QStringLiteral("udif"), kx::archive::diskImageFormatName(format) + QStringLiteral(".dmg"),
                  fixedSegment(need(kx::archive::writeUdif(disk, format, QStringLiteral("whole disk")), QStringLiteral("image"))));
    }
    // Disk images as hdiutil's stand-in makes them: an ISO 9660 volume in
    // one partition, here the volumes xorriso made.
    const QDir volumes(seedRoot + QStringLiteral("/_volumes"));
    const auto isoFormats = {kx::archive::DiskImageFormat::UDZO, kx::archive::DiskImageFormat::ULMO};
    const QStringList isoImages = volumes.entryList({QStringLiteral("*.iso")}, QDir::Files, QDir::Name);
    if (isoImages.isEmpty())
        fail(QStringLiteral("no ISO images in ") + volumes.path());
    auto format = isoFormats.begin();
    for (const QString& name : isoImages) {
        const QByteArray image =
            fixedSegment(need(kx::archive::writeUdif(readFile(volumes.filePath(name)), *format, QStringLiteral("disk image")), name));
        const QString seed = QFileInfo(name).completeBaseName() + u'-' + kx::archive::diskImageFormatName(*format) + ".dmg";
        writeSeed(QStringLiteral("udif"), seed, image);
        writeSeed(QStringLiteral("disk-image-trailer"), seed, image);
        if (++format == isoFormats.end())
            format = isoFormats.begin();
    }

    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    kx::archive::XarSigning signing;
    signing.signatureSize = 16;
    signing.certificates.append(need(kx::security::Certificate::fromFile(kit + QStringLiteral("/certs/root-ca.pem")),
                                     QStringLiteral("root")).der());
    signing.sign = [](const QByteArray&) { return kx::Expected<QByteArray>(QByteArray(16, 's')); };
    const QList<kx::archive::XarFile> files{{QStringLiteral("Distribution"), false, "<installer-gui-script/>", 0644, time},
                                            {QStringLiteral("A.pkg"), true, {}, 0755, time},
                                            {QStringLiteral("A.pkg/Bom"), false, QByteArray(40, 'b'), 0644, time}};
    writeSeed(QStringLiteral("xar"), QStringLiteral("signed.xar"), need(kx::archive::writeXar(files, signing, time), QStringLiteral("xar")));
    const QByteArray plain = need(kx::archive::writeXar(files, std::nullopt, time), QStringLiteral("xar"));
    writeSeed(QStringLiteral("xar"), QStringLiteral("plain.xar"), plain);

    // A product archive as the packer lays it out: a Distribution naming one
    // component, whose PackageInfo and bill of materials follow.
    kx::archive::BomEntry top;
    top.path = QStringLiteral(".");
    top.kind = kx::archive::BomEntry::Kind::Folder;
    top.mode = 0755;
    kx::archive::BomEntry app = top;
    app.path = QStringLiteral("./Sample.app");
    const QByteArray bom = need(kx::archive::writeBom({top, app}), QStringLiteral("bom"));
    const QByteArray distribution =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<installer-gui-script minSpecVersion=\"2\">\n"
        "    <pkg-ref id=\"com.example.sample\">\n        <bundle-version/>\n    </pkg-ref>\n"
        "    <choices-outline><line choice=\"default\"/></choices-outline>\n"
        "    <pkg-ref id=\"com.example.sample\" version=\"2.1\" installKBytes=\"12\">#Sample.pkg</pkg-ref>\n"
        "</installer-gui-script>\n";
    const QByteArray packageInfo =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<pkg-info identifier=\"com.example.sample\" version=\"2.1\" "
        "install-location=\"/Applications\" auth=\"root\">\n    <payload numberOfFiles=\"2\" installKBytes=\"12\"/>\n</pkg-info>\n";
    const QList<kx::archive::XarFile> product{{QStringLiteral("Distribution"), false, distribution, 0644, time},
                                              {QStringLiteral("Sample.pkg"), true, {}, 0755, time},
                                              {QStringLiteral("Sample.pkg/PackageInfo"), false, packageInfo, 0644, time},
                                              {QStringLiteral("Sample.pkg/Bom"), false, bom, 0644, time},
                                              {QStringLiteral("Sample.pkg/Payload"), false, QByteArray(32, 'p'), 0644, time}};
    writeSeed(QStringLiteral("product-archive"), QStringLiteral("product.pkg"),
              need(kx::archive::writeXar(product, std::nullopt, time), QStringLiteral("product archive")));
    writeSeed(QStringLiteral("product-archive"), QStringLiteral("Distribution.xml"), distribution);
    writeSeed(QStringLiteral("product-archive"), QStringLiteral("PackageInfo.xml"), packageInfo);

    // A package as it leaves the packer, and the same with the notary's
    // ticket stapled on, so the trailer, the digest and the ticket readers
    // start from real layouts.
    writeSeed(QStringLiteral("package-ticket"), QStringLiteral("unstapled.pkg"), plain);
    const QString stapledPath = seedRoot + QStringLiteral("/package-ticket.tmp.pkg");
    QFile file(stapledPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(plain) != plain.size())
        fail(QStringLiteral("cannot write ") + stapledPath);
    file.close();
    if (const auto stapled = kx::codesign::NotarizationTicket::staple(stapledPath, signedTicket); !stapled)
        fail(QStringLiteral("staple: ") + stapled.error());
    writeSeed(QStringLiteral("package-ticket"), QStringLiteral("stapled.pkg"), readFile(stapledPath));
    QFile::remove(stapledPath);
}

int main(int argc, char** argv)
{
    if (argc != 4)
        fail(QStringLiteral("usage: fuzz-seed-maker <fixture kit> <help book> <seed folder>"));
    const QString kit = QString::fromLocal8Bit(argv[1]);
    seedRoot = QString::fromLocal8Bit(argv[3]);
    helpIndex(QString::fromLocal8Bit(argv[2]));
    errorLines();
    aliasFile(kit);
    signatures(kit);
    archives(kit);
    return 0;
}
