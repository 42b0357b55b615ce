#include "platform/security/CodeSigner.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/core/Clock.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/ReadingOpen.h"
#include "platform/core/WriteFully.h"
#include "platform/core/Workers.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "platform/security/BundleSealer.h"
#include "platform/security/CodeOnDisk.h"
#include "platform/security/CodeSignatureDigest.h"
#include "platform/security/DiskImageTrailer.h"
#include "platform/security/Entitlements.h"
#include "platform/security/MachOSignatureWriter.h"
#include "platform/security/SignatureBuilder.h"
#include "platform/security/SignedItem.h"
#include "platform/security/Trust.h"
#include "platform/security/UniversalBinary.h"

#include <QDir>
#include <QMutex>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::codesign {

namespace {

constexpr const char* kDeveloperIdLeafOid = "1.2.840.113635.100.6.1.13";
constexpr const char* kWwdrIntermediateOid = "1.2.840.113635.100.6.2.1";
constexpr const char* kUnsuitable = "bundle format unrecognized, invalid, or unsuitable";
constexpr const char* kAlreadySigned = "is already signed";
constexpr const char* kNoTimestamp = "The timestamp service is not available.";
constexpr int kMostSizeRetries = 4;

SigningFailure failure(const QString& message, const QString& subcomponent = {})
{
    return SigningFailure{message, subcomponent};
}

bool hasExtension(const security::Certificate& certificate, const char* oid)
{
    if (certificate.isNull())
        return false;
    ASN1_OBJECT* object = OBJ_txt2obj(oid, 1);
    const int index = X509_get_ext_by_OBJ(certificate.x509(), object, -1);
    ASN1_OBJECT_free(object);
    return index >= 0;
}

QString subjectField(const security::Certificate& certificate, int nid)
{
    if (certificate.isNull())
        return {};
    X509_NAME* name = X509_get_subject_name(certificate.x509());
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Set by a caller that signs inside a tree it has not published yet and
// syncs that tree itself before the rename that publishes it: one sync of the
// tree instead of one per signed file.
bool syncDeferred()
{
    return qEnvironmentVariableIntValue(CodeSigner::kDeferSyncVariable) == 1;
}

// The signed bytes written over the file `path` itself, for a tree that is
// not published yet (nobody but this run reads it before its own sync). A
// new file renamed over the old one frees the old one's blocks there and
// then, and where the volume discards what it frees as it frees it, each
// signing thread waits on the disk for that; on a busy disk it was most of a
// signing pass. The space is taken before the first byte is
// overwritten, so a full volume leaves the file as it was; a file with other
// names, anything but a plain file, or a write that fails go the way of the
// rename, which makes the file whole again or says why not.
bool rewrittenInPlace(int fd, QByteArrayView bytes)
{
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
        return false;
    if (bytes.size() > info.st_size && ::fallocate(fd, 0, 0, off_t(bytes.size())) != 0)
        return false;
    return kx::writeFullyAt(fd, bytes, 0) == 0 && ::ftruncate(fd, off_t(bytes.size())) == 0;
}

// The same for the file `name` beneath `root`, else by rename as
// replaceFile puts it.
Expected<void> rewrittenBeneath(kx::BeneathRoot& root, const QString& name, QByteArrayView bytes, mode_t mode)
{
    if (syncDeferred()) {
        if (auto file = root.openFile(name); file && rewrittenInPlace((*file)->handle(), bytes))
            return {};
    }
    return root.replaceFile(name, bytes, mode, !syncDeferred());
}

// The signed bytes put at the file `path` named on the command line, beneath
// its folder held for the write: in place or by one rename from a whole new
// file beside it that keeps the file's mode (rewrittenBeneath). A link at the
// name is followed as the read followed it, so the signature goes into the
// code that was read, and the link stays a link.
Expected<void, SigningFailure> writeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo named(path);
    const QFileInfo file(named.isSymLink() && !named.canonicalFilePath().isEmpty() ? named.canonicalFilePath()
                                                                                   : named.absoluteFilePath());
    auto folder = kx::BeneathRoot::open(file.absolutePath());
    if (!folder)
        return Unexpected(failure(folder.error()));
    if (auto written = rewrittenBeneath(*folder, file.fileName(), bytes, 0644); !written)
        return Unexpected(failure(written.error()));
    return {};
}

QString bundleFormat(bool isApplication, const QString& machO)
{
    return (isApplication ? QStringLiteral("app bundle with ") : QStringLiteral("bundle with ")) + machO;
}

} // namespace

// What the entitlements give a signature: their XML blob and, for a main
// executable, their DER blob and segment flags.
struct EntitlementParts {
    Entitlements xml;
    std::optional<EntitlementsDer> der;
    std::uint64_t segmentFlags = 0;
};

struct CodeSigner::AuthorityCache {
    QMutex lock;
    std::optional<Expected<security::TimestampAuthority>> authority;
    std::optional<Expected<EntitlementParts, SigningFailure>> entitlements[2];   // [executable]
};

struct CodeSigner::Item {
    QByteArray identifier;
    QHash<std::uint32_t, QByteArray> externalFiles;
    QHash<std::uint32_t, QByteArray> externalDigests;   // SHA-256 of files bound but not held (the seal)
    bool bindEmbeddedInfoPlist = false;
};

CodeSigner::CodeSigner(CodeSigningSettings settings)
    : m_settings(std::move(settings)), m_authority(std::make_shared<AuthorityCache>())
{
    if (m_settings.identity && m_settings.chain.isEmpty())
        m_settings.chain = issuerChain(m_settings.identity.certificate());
    if (!m_settings.signingTime.isValid())
        m_settings.signingTime = QDateTime::fromMSecsSinceEpoch(Clock::current().wallMilliseconds(), Qt::UTC);
    // Whole seconds: both the signing time and a token's time carry no fraction.
    m_settings.signingTime = QDateTime::fromSecsSinceEpoch(m_settings.signingTime.toSecsSinceEpoch(), Qt::UTC);
}

struct CodeSigner::PlaceAuthority {
    QMutex lock;
    quint64 firstSerial = 1;
    std::optional<Expected<security::TimestampAuthority>> authority;
};

CodeSigner CodeSigner::atPlace(quint64 place) const
{
    CodeSigner placed = *this;
    placed.m_placeAuthority = std::make_shared<PlaceAuthority>();
    placed.m_placeAuthority->firstSerial = place * kStampsPerPlace + 1;
    return placed;
}

const Expected<security::TimestampAuthority>& CodeSigner::authority() const
{
    const Expected<security::TimestampAuthority>* shared = nullptr;
    {
        QMutexLocker locker(&m_authority->lock);
        if (!m_authority->authority) {
            // Its stamps are numbered from 1, as in a codesign run of its own.
            Expected<security::TimestampAuthority> configured = security::TimestampAuthority::configured();
            if (configured)
                configured = configured->withOwnSerials();
            m_authority->authority = std::move(configured);
        }
        shared = &*m_authority->authority;
    }
    if (!m_placeAuthority)
        return *shared;
    // The authority read once for the call, numbering on a count of this place's own.
    QMutexLocker locker(&m_placeAuthority->lock);
    if (!m_placeAuthority->authority)
        m_placeAuthority->authority = *shared ? Expected<security::TimestampAuthority>((*shared)->withSerialsFrom(m_placeAuthority->firstSerial))
                                              : *shared;
    return *m_placeAuthority->authority;
}

QList<security::Certificate> CodeSigner::issuerChain(const security::Certificate& leaf)
{
    QList<security::Certificate> chain;
    security::Trust trust;
    if (security::Trust::create(leaf, security::TrustPolicy::BasicX509, trust) != security::errSecSuccess)
        return chain;
    for (int i = 1; i < trust.certificateCount(); ++i)
        chain.append(trust.certificateAtIndex(i));
    return chain;
}

bool CodeSigner::isDeveloperId(const security::Certificate& leaf)
{
    return hasExtension(leaf, kDeveloperIdLeafOid);
}

QString CodeSigner::versionText(std::uint32_t packed)
{
    return QStringLiteral("%1.%2.%3").arg(packed >> 16).arg((packed >> 8) & 0xFF).arg(packed & 0xFF);
}

std::optional<std::uint32_t> CodeSigner::parseVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    std::uint32_t packed = 0;
    const int limits[] = {0xFFFF, 0xFF, 0xFF};
    const int shifts[] = {16, 8, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok);
        if (!ok || value < 0 || value > limits[i])
            return std::nullopt;
        packed |= static_cast<std::uint32_t>(value) << shifts[i];
    }
    return packed;
}

Expected<SigningResult, SigningFailure> CodeSigner::sign(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Unexpected(failure(QStringLiteral("No such file or directory")));
    if (info.isDir())
        return signBundle(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unexpected(failure(file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    const CodeKind kind = CodeOnDisk::classify(bytes, CodeOnDisk::signerLimits).kind;
    if (kind == CodeKind::MachO)
        return signMachOFile(path, bytes);
    if (kind == CodeKind::DiskImage)
        return signDiskImage(path, bytes);
    return signGeneric(path, bytes);
}

// Everything one signature needs besides the code: the identity's parts, the
// designated requirement, entitlements and the time-stamp authority.
namespace {

// The identifier asked for, or else the implicit one, with the prefix put in
// front of an implicit identifier that has no dot.
QString chosenIdentifier(const CodeSigningSettings& settings, QString implicit)
{
    if (settings.identifier)
        return *settings.identifier;
    if (!settings.prefix.isEmpty() && !implicit.contains(QLatin1Char('.')))
        implicit = settings.prefix + implicit;
    return implicit;
}

Expected<EntitlementParts, SigningFailure> parseEntitlements(const QByteArray& bytes, bool executable)
{
    auto parsed = ns::PropertyListSerialization::propertyListWithData(bytes);
    auto dictionary = parsed ? ns::refCast<ns::Dictionary>(*parsed) : ns::Ref<ns::Dictionary>();
    if (!dictionary)
        return Unexpected(failure(QStringLiteral("Failed to parse entitlements: the file is not a property list dictionary")));
    const bool isXml = bytes.trimmed().startsWith("<?xml") || bytes.trimmed().startsWith("<plist");
    auto xml = isXml ? Entitlements::fromXml(bytes) : Entitlements::fromPlist(dictionary.get());
    if (!xml)
        return Unexpected(failure(QStringLiteral("Failed to parse entitlements: ") + xml.error()));
    EntitlementParts parts{*xml, std::nullopt, 0};
    if (executable) {
        auto der = EntitlementsDer::fromPlist(dictionary.get());
        if (!der)
            return Unexpected(failure(QStringLiteral("Failed to parse entitlements: ") + der.error()));
        parts.der = *der;
        parts.segmentFlags = executableSegmentFlags(dictionary.get());
    }
    return parts;
}

struct Prepared {
    SignatureParameters parameters;
    const security::TimestampAuthority* authority = nullptr;   // the signer's, kept for the whole call
    std::uint64_t entitlementSegmentFlags = 0;   // for a main executable

    SignatureParameters& bound()
    {
        parameters.authority = authority;
        return parameters;
    }
};

// A file that is not Mach-O code is named after its file name.
QString fileIdentifier(const CodeSigningSettings& settings, const QString& path)
{
    return chosenIdentifier(settings, withoutExtension(QFileInfo(path).fileName()));
}

using AuthorityRead = std::function<const Expected<security::TimestampAuthority>&()>;
using EntitlementsRead = std::function<const Expected<EntitlementParts, SigningFailure>&(bool executable)>;

Expected<Prepared, SigningFailure> prepareParameters(const CodeSigningSettings& settings, const QByteArray& identifier,
                                                     bool executable, const AuthorityRead& readAuthority,
                                                     const EntitlementsRead& readEntitlements)
{
    Prepared prepared;
    SignatureParameters& p = prepared.parameters;
    p.identifier = identifier;
    p.flags = settings.flags;
    p.identity = settings.identity;
    p.chain = settings.chain;
    p.signingTime = settings.signingTime;
    if (settings.identity) {
        const security::Certificate& leaf = settings.identity.certificate();
        const QString team = subjectField(leaf, NID_organizationalUnitName);
        if (!team.isEmpty())
            p.teamIdentifier = team.toUtf8();
        Requirement designated;
        if (hasExtension(leaf, kDeveloperIdLeafOid) && !team.isEmpty())
            designated = Requirement::developerId(identifier, team.toUtf8());
        else if (!settings.chain.isEmpty() && hasExtension(settings.chain.first(), kWwdrIntermediateOid))
            designated = Requirement::appleDevelopment(identifier, subjectField(leaf, NID_commonName).toUtf8());
        else
            designated = Requirement::certificateHash(identifier, -1, settings.chain.isEmpty() ? leaf.sha1() : settings.chain.last().sha1());
        p.requirements.setRequirement(RequirementType::Designated, designated);

        const bool stamp = settings.timestamp == TimestampChoice::Request
                           || (settings.timestamp == TimestampChoice::Default && hasExtension(leaf, kDeveloperIdLeafOid));
        if (stamp) {
            const Expected<security::TimestampAuthority>& authority = readAuthority();
            if (!authority)
                return Unexpected(failure(QLatin1String(kNoTimestamp)));
            prepared.authority = &*authority;
        }
    }
    // Requirements given by the caller replace the synthesised ones of their type.
    if (settings.requirements) {
        for (const RequirementSet::Entry& entry : settings.requirements->entries())
            p.requirements.setRequirement(static_cast<RequirementType>(entry.type), entry.requirement);
    }
    if (settings.entitlements) {
        const Expected<EntitlementParts, SigningFailure>& parts = readEntitlements(executable);
        if (!parts)
            return Unexpected(parts.error());
        p.entitlements = parts->xml;
        if (executable) {
            p.entitlementsDer = parts->der;
            prepared.entitlementSegmentFlags = parts->segmentFlags;
        }
    }
    return prepared;
}

} // namespace

const Expected<EntitlementParts, SigningFailure>& CodeSigner::entitlements(bool executable) const
{
    QMutexLocker locker(&m_authority->lock);
    std::optional<Expected<EntitlementParts, SigningFailure>>& parts = m_authority->entitlements[executable ? 1 : 0];
    if (!parts)
        parts = parseEntitlements(m_settings.entitlements.value_or(QByteArray()), executable);
    return *parts;
}

Expected<QByteArray, SigningFailure> CodeSigner::signMachOBytes(const QByteArray& bytes, const Item& item, QString& format) const
{
    QList<UniversalBinary::Slice> slices;
    UniversalBinary fat;
    const bool universal = UniversalBinary::looksUniversal(bytes);
    if (universal) {
        auto parsed = UniversalBinary::parse(bytes);
        if (!parsed)
            return Unexpected(failure(QStringLiteral("invalid or unsupported format for signature (%1)").arg(parsed.error())));
        fat = *parsed;
        slices = fat.slices;
    } else {
        slices.append(UniversalBinary::Slice{0, 0, 0, bytes});
    }
    // The slices of a universal binary bind the same Info.plist and seal (a
    // big bundle's seal runs to megabytes): each is hashed once for them all.
    QHash<std::uint32_t, std::pair<QByteArray, QByteArray>> externalSha256;
    if (slices.size() > 1)
        for (auto it = item.externalFiles.cbegin(); it != item.externalFiles.cend(); ++it)
            externalSha256.insert(it.key(), {it.value(), digest(HashType::Sha256, it.value())});
    QStringList architectures;
    // What the identity, the requirements and the entitlements give is the
    // same for every slice of a kind (executable or not): made once a kind.
    std::optional<Expected<Prepared, SigningFailure>> preparedFor[2];
    for (UniversalBinary::Slice& slice : slices) {
        auto layout = MachOSliceLayout::read(slice.bytes);
        if (!layout)
            return Unexpected(failure(QStringLiteral("invalid or unsupported format for signature (%1)").arg(layout.error())));
        architectures.append(architectureName(layout->cpuType, layout->cpuSubtype));
        std::optional<Expected<Prepared, SigningFailure>>& made = preparedFor[layout->isExecutable() ? 1 : 0];
        if (!made)
            made = prepareParameters(m_settings, item.identifier, layout->isExecutable(), [this]() -> const Expected<security::TimestampAuthority>& { return authority(); },
                                     [this](bool executable) -> const Expected<EntitlementParts, SigningFailure>& { return entitlements(executable); });
        if (!*made)
            return Unexpected(made->error());
        auto prepared = *made;
        SignatureParameters& p = prepared->bound();
        p.externalFiles = item.externalFiles;
        p.externalSha256 = externalSha256;
        p.externalDigests = item.externalDigests;
        if (item.bindEmbeddedInfoPlist && layout->embeddedInfoPlist)
            p.externalFiles.insert(1, *layout->embeddedInfoPlist);
        if (layout->text) {
            p.execSegBase = layout->text->fileoff;
            p.execSegLimit = layout->text->filesize;
        }
        p.execSegFlags = layout->isExecutable() ? execsegflags::kMainBinary | prepared->entitlementSegmentFlags : 0;
        if (p.flags & cdflags::kRuntime)
            p.runtime = m_settings.runtimeVersion.value_or(layout->sdkVersion);

        std::uint32_t reserve = 0;
        QByteArray signedSlice;
        for (int attempt = 0; attempt < kMostSizeRetries && signedSlice.isEmpty(); ++attempt) {
            const std::uint64_t codeGuess = layout->hasSignature() ? layout->signatureOffset : layout->sliceSize;
            reserve = std::max(reserve * 2, SignatureBuilder::estimatedSize(p, codeGuess));
            auto room = MachOSignatureWriter::prepare(slice.bytes, *layout, reserve);
            if (!room)
                return Unexpected(failure(QStringLiteral("invalid or unsupported format for signature (%1)").arg(room.error())));
            auto blob = SignatureBuilder::build(p, room->slice, room->signatureOffset);
            if (!blob)
                return Unexpected(failure(blob.error() == QLatin1String(kNoTimestamp) ? blob.error()
                                                                                     : QStringLiteral("signing failed: ") + blob.error()));
            const QByteArray signature = blob->serialize();
            if (static_cast<std::uint32_t>(signature.size()) > reserve)
                continue;
            auto written = MachOSignatureWriter::embed(*room, signature);
            if (!written)
                return Unexpected(failure(written.error()));
            signedSlice = *written;
        }
        if (signedSlice.isEmpty())
            return Unexpected(failure(QStringLiteral("signing failed: the signature does not fit")));
        slice.bytes = signedSlice;
    }
    format = universal ? QStringLiteral("Mach-O universal (%1)").arg(architectures.join(QLatin1Char(' ')))
                       : QStringLiteral("Mach-O thin (%1)").arg(architectures.value(0));
    if (!universal)
        return slices.first().bytes;
    fat.slices = slices;
    return fat.serialize();
}

Expected<QByteArray, SigningFailure> CodeSigner::signMachOFileBytes(const QString& path, const Item& item, QString& format) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unexpected(failure(file.errorString()));
    return signMachOBytes(file.readAll(), item, format);
}

Expected<SigningResult, SigningFailure> CodeSigner::signMachOFile(const QString& path, const QByteArray& bytes) const
{
    auto existing = SignedItem::fromMachOBytes(path, bytes);
    if (!existing)
        return Unexpected(failure(QStringLiteral("invalid or unsupported format for signature (%1)").arg(existing.error())));
    const bool replacing = existing->hasAnySignature();
    if (replacing && !m_settings.force && !existing->isLinkerSigned())
        return Unexpected(failure(QLatin1String(kAlreadySigned)));

    Item item;
    item.bindEmbeddedInfoPlist = true;
    QString implicit;
    for (const SignedItem::Code& code : existing->codes) {
        if (code.layout && code.layout->embeddedInfoPlist) {
            auto plist = ns::PropertyListSerialization::propertyListWithData(*code.layout->embeddedInfoPlist);
            auto info = plist ? ns::refCast<ns::Dictionary>(*plist) : ns::Ref<ns::Dictionary>();
            if (const auto* id = info ? ns::objectCast<const ns::String>(info->borrowObjectForKey(QStringLiteral("CFBundleIdentifier"))) : nullptr)
                implicit = id->value();
            break;
        }
    }
    if (implicit.isEmpty()) {
        const QString name = QFileInfo(path).fileName();
        const bool executable = !existing->codes.isEmpty() && existing->codes.first().layout
                                && existing->codes.first().layout->isExecutable();
        implicit = executable ? name : withoutExtension(name);
    }
    item.identifier = chosenIdentifier(m_settings, implicit).toUtf8();

    QString format;
    auto signedBytes = signMachOBytes(bytes, item, format);
    if (!signedBytes)
        return Unexpected(signedBytes.error());
    if (!m_settings.dryRun) {
        auto written = writeFile(path, *signedBytes);
        if (!written)
            return Unexpected(written.error());
    }
    return SigningResult{replacing, format, QString::fromUtf8(item.identifier)};
}

Expected<SigningResult, SigningFailure> CodeSigner::signBundle(const QString& path) const
{
    auto layout = BundleLayout::resolve(path);
    if (!layout || layout->executablePath.isEmpty())
        return Unexpected(failure(QLatin1String(kUnsuitable)));
    // The seal and the executable are written beneath the bundle's folder as
    // held from here to the last write: a link inside (the executable,
    // MacOS, a framework's Current) is followed only while it stays inside,
    // and one that leads out is refused before anything is written.
    auto root = BeneathRoot::open(layout->path);
    if (!root)
        return Unexpected(failure(root.error()));
    const auto nameInBundle = [&](const QString& full, bool followLast) -> Expected<QString, SigningFailure> {
        const QString name = QDir(layout->path).relativeFilePath(full);
        auto within = root->nameWithin(name, followLast);
        if (!within)
            return Unexpected(failure(QStringLiteral("%1 leads out of the bundle (%2)").arg(full, within.error())));
        return *within;
    };
    auto executableName = nameInBundle(layout->executablePath, true);
    if (!executableName)
        return Unexpected(executableName.error());
    auto sealName = nameInBundle(layout->sealPath, false);
    if (!sealName)
        return Unexpected(sealName.error());
    if (root->kindOf(*executableName) != BeneathRoot::Kind::File)
        return Unexpected(failure(QLatin1String(kUnsuitable)));
    auto existing = SignedItem::read(path);
    if (!existing)
        return Unexpected(failure(QLatin1String(kUnsuitable)));
    const bool replacing = existing->hasAnySignature();
    if (replacing && !m_settings.force && !existing->isLinkerSigned())
        return Unexpected(failure(QLatin1String(kAlreadySigned)));

    Item item;
    QString implicit = layout->identifier();
    if (implicit.isEmpty())
        implicit = withoutExtension(QFileInfo(layout->path).fileName());
    item.identifier = chosenIdentifier(m_settings, implicit).toUtf8();
    item.externalFiles.insert(1, layout->infoPlistBytes);

    // The seal is written to its new file as it is made and hashed as it
    // goes, and the executable signed with that hash before the file takes
    // the seal's place: a big bundle's seal runs to tens of megabytes, and
    // neither its text nor its items are held while the executable is
    // signed. A seal whose folder is reached through a link inside the bundle
    // could stand among the files it seals, so it is made whole first.
    QString machO;
    QByteArray signedExecutable;
    std::optional<SigningFailure> failed;
    const auto signExecutable = [&]() -> bool {
        auto signedBytes = signMachOFileBytes(layout->executablePath, item, machO);
        if (!signedBytes) {
            failed = signedBytes.error();
            return false;
        }
        signedExecutable = std::move(*signedBytes);
        return true;
    };
    // An application's nested code is signed before it, on many threads
    // whose freed room the allocator keeps: given back before the walk
    // takes room for an item of every file, so the two do not add up.
    if (layout->isApplication)
        kx::releaseFreedMemory();
    const QString sealFolder = QFileInfo(*sealName).path();
    auto baseName = nameInBundle(layout->base, true);
    if (!baseName)
        return Unexpected(baseName.error());
    const QString walkedSealFolder = *baseName == QLatin1String(".") ? QStringLiteral("_CodeSignature")
                                                                      : *baseName + QStringLiteral("/_CodeSignature");
    if (sealFolder != walkedSealFolder) {
        auto sealText = BundleSealer::sealText(*layout);
        if (!sealText)
            return Unexpected(failure(sealText.error().message, sealText.error().subcomponent));
        const QByteArray sealBytes = std::move(*sealText);
        item.externalFiles.insert(3, sealBytes);
        if (!signExecutable())
            return Unexpected(std::move(*failed));
        if (!m_settings.dryRun) {
            if (root->kindOf(sealFolder) != BeneathRoot::Kind::Folder && !root->makeFolder(sealFolder))
                return Unexpected(failure(QStringLiteral("the signature folder cannot be made")));
            auto sealed = root->replaceFile(*sealName, sealBytes, 0644, !syncDeferred());
            if (!sealed)
                return Unexpected(failure(sealed.error()));
        }
    } else {
        const auto sealAndSign = [&](const BeneathRoot::PieceWriter* write) -> Expected<void> {
            PiecewiseDigest hash(HashType::Sha256);
            auto sealed = BundleSealer::writeSealText(*layout, [&](QByteArrayView piece) {
                hash.add(piece);
                if (write)
                    (*write)(piece);
            });
            if (!sealed) {
                failed = failure(sealed.error().message, sealed.error().subcomponent);
                return unexpected(failed->message);
            }
            std::optional<QByteArray> digest = hash.result();
            if (!digest) {
                failed = failure(QStringLiteral("the resource seal cannot be hashed"));
                return unexpected(failed->message);
            }
            item.externalDigests.insert(3, std::move(*digest));
            if (!signExecutable())
                return unexpected(failed->message);
            return {};
        };
        if (m_settings.dryRun) {
            if (!sealAndSign(nullptr))
                return Unexpected(std::move(*failed));
        } else {
            // A folder made for the seal goes again when nothing is signed.
            std::optional<BeneathRoot::Identity> madeFolder;
            if (root->kindOf(sealFolder) != BeneathRoot::Kind::Folder) {
                if (!root->makeFolder(sealFolder))
                    return Unexpected(failure(QStringLiteral("the signature folder cannot be made")));
                if (auto identity = root->identityOf(sealFolder))
                    madeFolder = *identity;
            }
            auto sealed = root->replaceFileWith(
                *sealName, [&](const BeneathRoot::PieceWriter& write) { return sealAndSign(&write); }, 0644, !syncDeferred());
            if (!sealed) {
                if (madeFolder)
                    (void)root->removeFolderIfItIs(sealFolder, *madeFolder);
                return Unexpected(failed ? std::move(*failed) : failure(sealed.error()));
            }
        }
    }
    if (!m_settings.dryRun) {
        auto written = rewrittenBeneath(*root, *executableName, signedExecutable, 0755);
        if (!written)
            return Unexpected(failure(written.error()));
    }
    return SigningResult{replacing, bundleFormat(layout->isApplication, machO), QString::fromUtf8(item.identifier)};
}

Expected<SigningResult, SigningFailure> CodeSigner::signDiskImage(const QString& path, const QByteArray& bytes) const
{
    auto trailer = DiskImageTrailer::read(bytes);
    if (!trailer)
        return Unexpected(failure(QStringLiteral("invalid or unsupported format for signature (%1)").arg(trailer.error())));
    const bool replacing = trailer->signatureLength() > 0;
    if (replacing && !m_settings.force)
        return Unexpected(failure(QLatin1String(kAlreadySigned)));
    const QString identifier = fileIdentifier(m_settings, path);
    auto prepared = prepareParameters(m_settings, identifier.toUtf8(), false, [this]() -> const Expected<security::TimestampAuthority>& { return authority(); },
                                          [this](bool executable) -> const Expected<EntitlementParts, SigningFailure>& { return entitlements(executable); });
    if (!prepared)
        return Unexpected(prepared.error());
    SignatureParameters& p = prepared->bound();
    const std::uint64_t codeLimit = trailer->codeLimit();
    const QByteArray code = bytes.first(static_cast<qsizetype>(codeLimit));
    // The trailer names the signature's room and is itself bound: reserve first.
    std::uint32_t reserve = 0;
    QByteArray signature;
    QByteArray boundTrailer;
    for (int attempt = 0; attempt < kMostSizeRetries && signature.isEmpty(); ++attempt) {
        reserve = std::max(reserve * 2, SignatureBuilder::estimatedSize(p, codeLimit));
        boundTrailer = trailer->withSignature(codeLimit, reserve);
        p.externalFiles.insert(6, boundTrailer);
        auto blob = SignatureBuilder::build(p, code, codeLimit);
        if (!blob)
            return Unexpected(failure(blob.error()));
        const QByteArray built = blob->serialize();
        if (static_cast<std::uint32_t>(built.size()) <= reserve)
            signature = built + QByteArray(static_cast<qsizetype>(reserve) - built.size(), '\0');
    }
    if (signature.isEmpty())
        return Unexpected(failure(QStringLiteral("signing failed: the signature does not fit")));
    if (!m_settings.dryRun) {
        auto written = writeFile(path, code + signature + boundTrailer);
        if (!written)
            return Unexpected(written.error());
    }
    return SigningResult{replacing, QStringLiteral("disk image"), identifier};
}

Expected<SigningResult, SigningFailure> CodeSigner::signGeneric(const QString& path, const QByteArray& bytes) const
{
    auto existing = SignedItem::read(path);
    const bool replacing = existing && existing->hasAnySignature();
    if (replacing && !m_settings.force)
        return Unexpected(failure(QLatin1String(kAlreadySigned)));
    const QString identifier = fileIdentifier(m_settings, path);
    auto prepared = prepareParameters(m_settings, identifier.toUtf8(), false, [this]() -> const Expected<security::TimestampAuthority>& { return authority(); },
                                          [this](bool executable) -> const Expected<EntitlementParts, SigningFailure>& { return entitlements(executable); });
    if (!prepared)
        return Unexpected(prepared.error());
    SignatureParameters& p = prepared->bound();
    p.pageSizeLog2 = 0;
    auto blob = SignatureBuilder::build(p, bytes, static_cast<std::uint64_t>(bytes.size()));
    if (!blob)
        return Unexpected(failure(blob.error()));
    if (!m_settings.dryRun) {
        // Opened once (as the signer's caller names it, as the read was), so
        // every attribute goes on that one file, whatever its name leads to
        // meanwhile; anything but a file is refused.
        const kx::FileDescriptor file(kx::openToRead(AT_FDCWD, QFile::encodeName(path).constData(), O_NONBLOCK));
        struct stat status {};
        if (!file.valid() || ::fstat(file.get(), &status) != 0)
            return Unexpected(failure(kx::systemErrorText(errno)));
        if (!S_ISREG(status.st_mode))
            return Unexpected(failure(kx::systemErrorText(EINVAL)));
        auto stored = writeSignatureAttributes(file.get(), *blob);
        if (!stored)
            return Unexpected(failure(stored.error()));
    }
    return SigningResult{replacing, QStringLiteral("generic"), identifier};
}

} // namespace kx::codesign
