#include "StaticCodeFixtures.h"

#include "platform/security/CodeDirectory.h"
#include "platform/security/CodeOnDisk.h"
#include "platform/security/CodeResources.h"
#include "platform/security/RequirementSet.h"
#include "platform/security/StaticCode.h"
#include "platform/security/SuperBlob.h"
#include "tests/support/Fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <stdexcept>

#include <unistd.h>

namespace cstest {

using namespace kx::codesign;

namespace {

void fail(const std::string& what)
{
    ERR_print_errors_fp(stderr);
    throw std::runtime_error(what);
}

X509* loadCertificate(const QString& name)
{
    QFile file(kitFile(name + QStringLiteral(".pem")));
    if (!file.open(QIODevice::ReadOnly))
        fail("no kit certificate " + name.toStdString());
    const QByteArray pem = file.readAll();
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!certificate)
        fail("unreadable certificate " + name.toStdString());
    return certificate;
}

EVP_PKEY* loadKey(const QString& name)
{
    QFile file(kitFile(name + QStringLiteral(".key")));
    if (!file.open(QIODevice::ReadOnly))
        fail("no kit key " + name.toStdString());
    const QByteArray pem = file.readAll();
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key)
        fail("unreadable key " + name.toStdString());
    return key;
}

long gTsaTime = 0;
int tsaTime(TS_RESP_CTX*, void*, long* seconds, long* microseconds)
{
    *seconds = gTsaTime;
    *microseconds = 0;
    return 1;
}

QByteArray timestampToken(const QByteArray& signatureValue, const QDateTime& when)
{
    unsigned char hash[32];
    SHA256(reinterpret_cast<const unsigned char*>(signatureValue.constData()), size_t(signatureValue.size()), hash);
    TS_REQ* request = TS_REQ_new();
    TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR* algorithm = X509_ALGOR_new();
    X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    TS_MSG_IMPRINT_set_algo(imprint, algorithm);
    TS_MSG_IMPRINT_set_msg(imprint, hash, 32);
    TS_REQ_set_version(request, 1);
    TS_REQ_set_msg_imprint(request, imprint);
    TS_REQ_set_cert_req(request, 1);
    BIO* requestBio = BIO_new(BIO_s_mem());
    i2d_TS_REQ_bio(requestBio, request);

    TS_RESP_CTX* context = TS_RESP_CTX_new();
    X509* tsa = loadCertificate(QStringLiteral("tsa"));
    EVP_PKEY* tsaKey = loadKey(QStringLiteral("tsa"));
    TS_RESP_CTX_set_signer_cert(context, tsa);
    TS_RESP_CTX_set_signer_key(context, tsaKey);
    ASN1_OBJECT* policy = OBJ_txt2obj("1.2.3.4.1", 1);
    TS_RESP_CTX_set_def_policy(context, policy);
    TS_RESP_CTX_add_md(context, EVP_sha256());
    gTsaTime = long(when.toSecsSinceEpoch());
    TS_RESP_CTX_set_time_cb(context, tsaTime, nullptr);
    TS_RESP* response = TS_RESP_create_response(context, requestBio);
    if (!response || !TS_RESP_get_token(response))
        fail("time-stamp response");
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(TS_RESP_get_token(response), &der);
    QByteArray token(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    TS_RESP_free(response);
    TS_RESP_CTX_free(context);
    ASN1_OBJECT_free(policy);
    X509_free(tsa);
    EVP_PKEY_free(tsaKey);
    BIO_free(requestBio);
    TS_MSG_IMPRINT_free(imprint);
    TS_REQ_free(request);
    return token;
}

// The ld64-style load commands of a thin 64-bit little-endian Mach-O.
struct Layout {
    qsizetype signatureCommand = -1;
    qsizetype linkedit = -1;
    std::uint64_t textFileSize = 0;
    bool executable = false;
};

Layout layoutOf(const QByteArray& slice)
{
    Layout layout;
    layout.executable = qFromLittleEndian<std::uint32_t>(slice.constData() + 12) == 2;
    const std::uint32_t ncmds = qFromLittleEndian<std::uint32_t>(slice.constData() + 16);
    qsizetype at = 32;
    for (std::uint32_t i = 0; i < ncmds; ++i) {
        const std::uint32_t cmd = qFromLittleEndian<std::uint32_t>(slice.constData() + at);
        const std::uint32_t size = qFromLittleEndian<std::uint32_t>(slice.constData() + at + 4);
        if (cmd == 0x1D)
            layout.signatureCommand = at;
        if (cmd == 0x19) {
            const QByteArray name(slice.constData() + at + 8);
            if (name == "__LINKEDIT")
                layout.linkedit = at;
            if (name == "__TEXT")
                layout.textFileSize = qFromLittleEndian<std::uint64_t>(slice.constData() + at + 48);
        }
        at += size;
    }
    if (layout.signatureCommand < 0 || layout.linkedit < 0)
        fail("not a signed 64-bit Mach-O");
    return layout;
}

QByteArray buildSignature(const QByteArray& code, std::uint64_t codeLimit, const SignOptions& options,
                          std::uint64_t textFileSize, bool executable, bool machO)
{
    CodeDirectory cd;
    cd.identifier = options.identifier;
    cd.flags = options.cms ? (options.flags & ~0x2u) : options.flags;
    cd.hashType = HashType::Sha256;
    cd.pageSizeLog2 = 12;
    cd.setCodeLimit(codeLimit);
    cd.scatterOffset = 0;
    cd.teamIdentifier = options.team;
    cd.spare3 = 0;
    cd.codeLimit64 = 0;
    if (machO) {
        cd.execSegBase = 0;
        cd.execSegLimit = textFileSize;
        cd.execSegFlags = executable ? 1 : 0;
    }
    RequirementSet requirements;
    if (options.designatedRequirement) {
        auto designated = Requirement::parse(*options.designatedRequirement);
        if (!designated)
            fail("bad requirement");
        requirements.setRequirement(RequirementType::Designated, *designated);
    }
    const QByteArray requirementBlob = requirements.serialize();
    for (auto it = options.external.cbegin(); it != options.external.cend(); ++it)
        cd.setSpecialSlotHash(it.key(), sha256(it.value()));
    cd.setSpecialSlotHash(2, sha256(requirementBlob));
    std::optional<Entitlements> entitlements;
    if (options.entitlementsXml) {
        auto made = Entitlements::fromXml(*options.entitlementsXml);
        if (!made)
            fail("bad entitlements");
        entitlements = *made;
        cd.setSpecialSlotHash(5, sha256(entitlements->serialize()));
    }
    cd.computeCodeHashes(QByteArrayView(code).first(qsizetype(codeLimit)));
    const QByteArray cdBlob = cd.serialize();

    SuperBlob blobs;
    blobs.setBlob(0, cdBlob);
    blobs.setBlob(2, requirementBlob);
    if (entitlements)
        blobs.setBlob(5, entitlements->serialize());
    QByteArray cms;
    if (options.cms)
        cms = makeCms(cdBlob, {CodeDirectory::cdhash(HashType::Sha256, cdBlob)}, {sha256(cdBlob)}, *options.cms);
    blobs.setBlob(0x10000, wrapBlob(cms));
    return blobs.serialize();
}

std::uint64_t reserveFor(const SignOptions& options, std::uint64_t codeLimit)
{
    const std::uint64_t pages = (codeLimit + 4095) / 4096;
    std::uint64_t size = 1024 + options.identifier.size() + (pages + 8) * 32;
    if (options.cms)
        size += 16384;
    if (options.entitlementsXml)
        size += std::uint64_t(options.entitlementsXml->size());
    return (size + 15) / 16 * 16;
}

QByteArray plistFor(const QString& identifier, const QString& executable = QStringLiteral("Tool"))
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n<dict>\n"
               "\t<key>CFBundleExecutable</key>\n\t<string>%2</string>\n"
               "\t<key>CFBundleIdentifier</key>\n\t<string>%1</string>\n"
               "\t<key>CFBundlePackageType</key>\n\t<string>APPL</string>\n"
               "</dict>\n</plist>\n")
        .arg(identifier, executable)
        .toUtf8();
}

} // namespace

QString kitFile(const QString& name)
{
    return kxtest::fixture(QStringLiteral("certs/") + name);
}

void installKitRoot()
{
    const QString folder = QString::fromLocal8Bit(qgetenv("KX_ROOT")) + QStringLiteral("/System/Library/Keychains/SystemRootCertificates.keychain");
    QDir().mkpath(folder);
    QFile::remove(folder + QStringLiteral("/root-ca.pem"));
    if (!QFile::copy(kitFile(QStringLiteral("root-ca.pem")), folder + QStringLiteral("/root-ca.pem")))
        fail("cannot install the kit's root");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read " + path.toStdString());
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write " + path.toStdString());
}

QByteArray makeCms(const QByteArray& content, const QList<QByteArray>& cdhashes, const QList<QByteArray>& fullHashes,
                   const CmsSigner& signer)
{
    X509* leaf = loadCertificate(signer.certificate);
    EVP_PKEY* key = loadKey(signer.certificate);
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP | CMS_PARTIAL;
    CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
    CMS_SignerInfo* si = CMS_add1_signer(cms, leaf, key, EVP_sha256(), flags);
    if (!cms || !si)
        fail("CMS signer");
    for (const QString& issuer : signer.issuers) {
        X509* certificate = loadCertificate(issuer);
        CMS_add1_cert(cms, certificate);
        X509_free(certificate);
    }
    ASN1_TIME* when = ASN1_TIME_set(nullptr, time_t(signer.signingTime.toSecsSinceEpoch()));
    CMS_signed_add1_attr_by_NID(si, NID_pkcs9_signingTime, V_ASN1_UTCTIME, when, -1);
    ASN1_TIME_free(when);

    QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
                       "\t<key>cdhashes</key>\n\t<array>\n";
    for (const QByteArray& hash : cdhashes)
        plist += "\t\t<data>\n\t\t" + hash.toBase64() + "\n\t\t</data>\n";
    plist += "\t</array>\n</dict>\n</plist>\n";
    ASN1_OBJECT* listOid = OBJ_txt2obj("1.2.840.113635.100.9.1", 1);
    CMS_signed_add1_attr_by_OBJ(si, listOid, V_ASN1_OCTET_STRING, plist.constData(), int(plist.size()));
    ASN1_OBJECT_free(listOid);

    ASN1_OBJECT* agileOid = OBJ_txt2obj("1.2.840.113635.100.9.2", 1);
    X509_ATTRIBUTE* agile = nullptr;
    for (const QByteArray& hash : fullHashes) {
        // SEQUENCE { OID sha256, OCTET STRING hash }
        const QByteArray oid = QByteArray::fromHex("0609608648016503040201");
        QByteArray octets = QByteArray(1, 0x04) + QByteArray(1, char(hash.size())) + hash;
        const QByteArray body = oid + octets;
        const QByteArray der = QByteArray(1, 0x30) + QByteArray(1, char(body.size())) + body;
        if (!agile)
            agile = X509_ATTRIBUTE_create_by_OBJ(nullptr, agileOid, V_ASN1_SEQUENCE, der.constData(), int(der.size()));
        else
            X509_ATTRIBUTE_set1_data(agile, V_ASN1_SEQUENCE, der.constData(), int(der.size()));
    }
    if (agile) {
        CMS_signed_add1_attr(si, agile);
        X509_ATTRIBUTE_free(agile);
    }
    ASN1_OBJECT_free(agileOid);

    BIO* data = BIO_new_mem_buf(content.constData(), int(content.size()));
    if (CMS_final(cms, data, nullptr, CMS_DETACHED | CMS_BINARY) != 1)
        fail("CMS_final");
    BIO_free(data);
    if (signer.timestamp) {
        const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(si);
        const QByteArray signatureValue(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value));
        const QByteArray token = timestampToken(signatureValue, signer.signingTime.addSecs(5));
        CMS_unsigned_add1_attr_by_NID(si, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.constData(), int(token.size()));
    }
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms, &der);
    QByteArray result(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
    X509_free(leaf);
    EVP_PKEY_free(key);
    return result;
}

QByteArray resignMachO(QByteArray slice, const SignOptions& options)
{
    const Layout layout = layoutOf(slice);
    const std::uint64_t dataoff = qFromLittleEndian<std::uint32_t>(slice.constData() + layout.signatureCommand + 8);
    const std::uint64_t reserve = reserveFor(options, dataoff);
    qToLittleEndian<std::uint32_t>(std::uint32_t(reserve), slice.data() + layout.signatureCommand + 12);
    const std::uint64_t fileoff = qFromLittleEndian<std::uint64_t>(slice.constData() + layout.linkedit + 40);
    const std::uint64_t filesize = dataoff + reserve - fileoff;
    qToLittleEndian<std::uint64_t>((filesize + 16383) / 16384 * 16384, slice.data() + layout.linkedit + 32);
    qToLittleEndian<std::uint64_t>(filesize, slice.data() + layout.linkedit + 48);
    slice.truncate(qsizetype(dataoff));
    QByteArray signature = buildSignature(slice, dataoff, options, layout.textFileSize, layout.executable, true);
    if (std::uint64_t(signature.size()) > reserve)
        fail("signature larger than reserved");
    signature.append(qsizetype(reserve) - signature.size(), '\0');
    return slice + signature;
}

QByteArray sealFolder(const QString& sealRoot, const QString& mainExecutable)
{
    CodeResources seal = CodeResources::withDefaultRules(QFileInfo(sealRoot + QStringLiteral("/Resources")).isDir());
    const QDir root(sealRoot);
    QStringList pending{QString()};
    while (!pending.isEmpty()) {
        const QString folder = pending.takeFirst();
        QStringList names = QDir(folder.isEmpty() ? sealRoot : root.filePath(folder))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names) {
            const QString relative = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
            if (folder.isEmpty() && (name == QStringLiteral("_CodeSignature") || name == QStringLiteral("CodeResources")))
                continue;
            if (relative == mainExecutable)
                continue;
            const QString path = root.filePath(relative);
            const QFileInfo info(path);
            const CodeResourceRule* rule2 = CodeResources::matchingRule(seal.rules2, relative);
            if (info.isSymLink()) {
                if (rule2 && !rule2->omit) {
                    CodeResourceEntry entry;
                    char target[4096];
                    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
                    entry.symlink = QFile::decodeName(QByteArray(target, int(std::max<ssize_t>(length, 0))));
                    seal.files2.insert(relative, entry);
                }
                continue;
            }
            const bool nestedBundle = info.isDir() && rule2 && rule2->nested && CodeOnDisk::nestedCode(path) == NestedCode::Bundle;
            const bool nestedFile = info.isFile() && rule2 && rule2->nested && readFile(path).startsWith(QByteArray::fromHex("cffaedfe"));
            if (nestedBundle || nestedFile) {
                auto code = StaticCode::createWithPath(path);
                if (!code)
                    fail("nested code unreadable: " + path.toStdString());
                CodeResourceEntry entry;
                entry.cdhash = code->cdhash();
                entry.requirement = code->designatedRequirement()->toText();
                seal.files2.insert(relative, entry);
                continue;
            }
            if (info.isDir()) {
                pending.append(relative);
                continue;
            }
            const QByteArray bytes = readFile(path);
            if (rule2 && !rule2->omit) {
                CodeResourceEntry entry;
                entry.hash2 = sha256(bytes);
                entry.optional = rule2->optional;
                seal.files2.insert(relative, entry);
            }
            const CodeResourceRule* rule1 = CodeResources::matchingRule(seal.rules, relative);
            if (rule1 && !rule1->omit) {
                CodeResourceEntry entry;
                entry.hash = sha1(bytes);
                entry.optional = rule1->optional;
                seal.files.insert(relative, entry);
            }
        }
    }
    const QByteArray bytes = seal.serialize();
    writeFile(root.filePath(QStringLiteral("_CodeSignature/CodeResources")), bytes);
    return bytes;
}

void makeSignedApp(const QString& path, const QHash<QString, QByteArray>& extraFiles, const std::optional<CmsSigner>& cms,
                   const std::optional<QByteArray>& team, bool developerIdRequirement)
{
    const QDir contents(path + QStringLiteral("/Contents"));
    writeFile(contents.filePath(QStringLiteral("Info.plist")), plistFor(QStringLiteral("com.example.app")));
    writeFile(contents.filePath(QStringLiteral("MacOS/Tool")), readFile(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0"))));
    writeFile(contents.filePath(QStringLiteral("Resources/a.txt")), "sealed text\n");
    for (auto it = extraFiles.cbegin(); it != extraFiles.cend(); ++it)
        writeFile(contents.filePath(it.key()), it.value());
    resealApp(path, cms, team, developerIdRequirement);
}

void resealApp(const QString& path, const std::optional<CmsSigner>& cms, const std::optional<QByteArray>& team,
               bool developerIdRequirement)
{
    const QDir contents(path + QStringLiteral("/Contents"));
    SignOptions options;
    options.identifier = "com.example.app";
    options.cms = cms;
    options.team = team;
    if (developerIdRequirement)
        options.designatedRequirement = Requirement::developerId(options.identifier, team.value_or("A1B2C3D4E5")).serialize();
    options.external.insert(1, readFile(contents.filePath(QStringLiteral("Info.plist"))));
    options.external.insert(3, sealFolder(contents.path(), QStringLiteral("MacOS/Tool")));
    const QString executable = contents.filePath(QStringLiteral("MacOS/Tool"));
    writeFile(executable, resignMachO(readFile(executable), options));
}

void makeSignedFramework(const QString& path, const QByteArray& resource)
{
    const QString name = QFileInfo(path).completeBaseName();
    const QDir version(path + QStringLiteral("/Versions/A"));
    writeFile(version.filePath(QStringLiteral("Resources/Info.plist")), plistFor(QStringLiteral("com.example.") + name, name));
    writeFile(version.filePath(QStringLiteral("Resources/data.txt")), resource);
    const QString binary = version.filePath(name);
    if (!QFileInfo::exists(binary))
        writeFile(binary, readFile(kxtest::fixture(QStringLiteral("macho/dylib-arm64-macos11.0"))));
    const auto link = [&](const QString& target, const QString& at) {
        if (!QFileInfo(at).isSymLink() && !QFile::link(target, at))
            fail("cannot link " + at.toStdString());
    };
    link(QStringLiteral("A"), path + QStringLiteral("/Versions/Current"));
    link(QStringLiteral("Versions/Current/") + name, path + QLatin1Char('/') + name);
    link(QStringLiteral("Versions/Current/Resources"), path + QStringLiteral("/Resources"));
    SignOptions options;
    options.identifier = (QStringLiteral("com.example.") + name).toUtf8();
    options.external.insert(1, readFile(version.filePath(QStringLiteral("Resources/Info.plist"))));
    options.external.insert(3, sealFolder(version.path(), name));
    writeFile(binary, resignMachO(readFile(binary), options));
}

QByteArray makeSignedDiskImage(const std::optional<CmsSigner>& cms, const std::optional<QByteArray>& team, bool sign)
{
    QByteArray data(3 * 4096 + 100, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 7) & 0xFF);
    SignOptions options;
    options.identifier = "Image";
    options.flags = 0x2;
    options.cms = cms;
    options.team = team;
    const std::uint64_t reserve = sign ? reserveFor(options, std::uint64_t(data.size())) : 0;
    QByteArray trailer(512, '\0');
    trailer.replace(0, 4, "koly");
    qToBigEndian<std::uint32_t>(4, trailer.data() + 4);
    qToBigEndian<std::uint32_t>(512, trailer.data() + 8);
    if (sign) {
        qToBigEndian<std::uint64_t>(std::uint64_t(data.size()), trailer.data() + 0x128);
        qToBigEndian<std::uint64_t>(reserve, trailer.data() + 0x130);
    }
    if (!sign)
        return data + trailer;
    options.external.insert(6, trailer);
    QByteArray signature = buildSignature(data, std::uint64_t(data.size()), options, 0, false, false);
    signature.append(qsizetype(reserve) - signature.size(), '\0');
    return data + signature + trailer;
}

} // namespace cstest
