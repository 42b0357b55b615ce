#include "platform/tools/notary/ArchiveJudge.h"

#include "platform/foundation/Number.h"
#include "platform/macho/MachOReader.h"
#include "platform/macho/MachOSource.h"
#include "platform/security/Certificate.h"
#include "platform/security/CmsReader.h"
#include "platform/security/NotarizationTicket.h"
#include "platform/security/StaticCode.h"
#include "platform/tools/archive/Udif.h"
#include "platform/tools/archive/Xar.h"
#include "platform/tools/common/BelievedTexts.h"
#include "platform/tools/notary/ArchiveUnpacker.h"
#include "platform/tools/notary/UnpackedTree.h"
#include "platform/tools/pkgutil/PackageSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <thread>

namespace kx::notary {

namespace {

using namespace kx::codesign;
namespace believed = kx::tools::believed;

constexpr const char* kDeveloperIdApplicationOid = "1.2.840.113635.100.6.1.13";
constexpr std::uint32_t kRuntimeFlag = 0x10000;
constexpr std::uint32_t kExecuteFileType = 2;
constexpr std::uint32_t kLoadCommandVersionMinMacOS = 0x24;
constexpr std::uint32_t kLoadCommandBuildVersion = 0x32;
constexpr std::uint32_t kLowestSdk = 0x000A0900;   // 10.9.0 in the load commands' nibbles
// Our own wording: the service itself reads everything, so it has none.
constexpr const char* kIssueUnreadableItem = "The item could not be read, so its code could not be checked.";
// Archives inside archives inside the submission.
constexpr int kMostNesting = 4;

bool hasExtension(const security::Certificate& certificate, const char* oid)
{
    ASN1_OBJECT* object = OBJ_txt2obj(oid, 1);
    const bool present = object && X509_get_ext_by_OBJ(certificate.x509(), object, -1) >= 0;
    ASN1_OBJECT_free(object);
    return present;
}

std::uint32_t readWord(QByteArrayView bytes, std::uint64_t at, bool little)
{
    if (at > std::uint64_t(bytes.size()) || 4 > std::uint64_t(bytes.size()) - at)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return little ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
                  : std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[0]) << 24;
}

struct SliceFacts {
    bool executable = false;
    std::optional<std::uint32_t> sdk;   // none: the slice names no SDK
};

SliceFacts sliceFacts(const StaticCode& code, const StaticCode::Piece& piece)
{
    SliceFacts facts;
    const QByteArrayView bytes(code.bytes());
    if (piece.offset > std::uint64_t(bytes.size()) || piece.size > std::uint64_t(bytes.size()) - piece.offset)
        return facts;
    const macho::MemorySource source(bytes.sliced(qsizetype(piece.offset), qsizetype(piece.size)));
    const std::optional<macho::SliceHeader> header = macho::readSliceHeader(source);
    if (!header || header->size() > piece.size || header->sizeofcmds > piece.size - header->size())
        return facts;
    facts.executable = header->fileType == kExecuteFileType;
    const QByteArrayView list = bytes.sliced(qsizetype(piece.offset + header->size()), qsizetype(header->sizeofcmds));
    for (const macho::LoadCommand& command : macho::walkCommands(list, header->littleEndian, header->ncmds)) {
        if (command.cmd == kLoadCommandBuildVersion && command.cmdsize >= 24)
            facts.sdk = readWord(list, command.at + 16, header->littleEndian);
        else if (command.cmd == kLoadCommandVersionMinMacOS && command.cmdsize >= 16)
            facts.sdk = readWord(list, command.at + 12, header->littleEndian);
    }
    return facts;
}

bool isBundleFolder(const QString& path)
{
    return QFileInfo(path + QStringLiteral("/Contents/Info.plist")).isFile()
        || QFileInfo(path + QStringLiteral("/Versions/Current")).exists()
        || QFileInfo(path + QStringLiteral("/Info.plist")).isFile();
}

QString hex20(const QByteArray& hash)
{
    return QString::fromLatin1(hash.left(20).toHex());
}

// The unpacked tree goes when the judgement is made, whatever modes and
// path lengths its archive gave it, and so does what a failed unpacking left.
class ScratchFolder {
public:
    ScratchFolder() { m_folder.setAutoRemove(false); }
    ~ScratchFolder()
    {
        if (!m_folder.isValid())
            return;
        if (const Expected<void> removed = removeUnpackedTree(m_folder.path()); !removed)
            qWarning("The scratch folder could not be removed: %s", qUtf8Printable(removed.error()));
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool isValid() const { return m_folder.isValid(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

class Judge {
public:
    Judge(QString name, Judgement& judgement) : m_name(std::move(name)), m_judgement(judgement) {}

    // Unpacks the archive at `path`, shown as `shown`, into a scratch folder
    // of its own and judges what it holds, `depth` archives below the
    // submission. The submission's own signature is judged too, where it
    // has one; a nested archive is judged by its contents.
    void judgeArchiveAt(const QString& path, const QString& shown, int depth)
    {
        const bool submitted = depth == 0;
        ScratchFolder scratch;
        if (!scratch.isValid()) {
            issue(shown, believed::kIssueUnreadableArchive);
            return;
        }
        const QString root = scratch.filePath(QStringLiteral("unpacked"));
        switch (archiveKind(path)) {
        case ArchiveKind::Zip:
            if (!unpackZip(path, root, m_left)) {
                issue(shown, believed::kIssueUnreadableArchive);
                return;
            }
            break;
        case ArchiveKind::DiskImage:
            if (submitted)
                judgeSignedImage(path);
            // The disk's expansion is written too: it counts towards the share.
            if (std::uint64_t expanded = 0; !unpackDiskImage(path, root, m_left, &expanded)) {
                m_left -= std::min(expanded, m_left);
                issue(shown, believed::kIssueUnreadableArchive);
                return;
            } else {
                m_left -= std::min(expanded, m_left);
            }
            break;
        case ArchiveKind::Package: {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                issue(shown, believed::kIssueUnreadableArchive);
                return;
            }
            const QByteArray bytes = file.readAll();
            auto xar = archive::XarArchive::read(NotarizationTicket::withoutTicket(bytes));
            if (!xar) {
                issue(shown, believed::kIssueUnreadableArchive);
                return;
            }
            if (submitted)
                judgePackageSignature(bytes, *xar);
            if (QString refused; !unpackPackagePayloads(*xar, root, &refused, m_left)) {
                while (refused.startsWith(QStringLiteral("./")))
                    refused = refused.mid(2);
                issue(refused.isEmpty() ? shown : shown + QLatin1Char('/') + refused, believed::kIssueUnreadableArchive);
                return;
            }
            break;
        }
        case ArchiveKind::Unknown:
            issue(shown, believed::kIssueUnreadableArchive);
            return;
        }
        judgeTree(root, shown, depth);
    }

    // Judges everything below `root`, naming it `prefix` inside the archive,
    // and then the archives found in it.
    void judgeTree(const QString& root, const QString& prefix, int depth)
    {
        // The tree is opened up to its owner first, so what its archive made
        // unreadable is judged too; what still cannot be read is an issue.
        const UnpackedItems items = openUpTree(root);

        // Bundles at the top of what was shipped are validated whole, nested
        // code and seals included, on a thread of their own while every
        // binary is judged below; their issues come first.
        QList<std::pair<QString, QString>> bundles;
        const QFileInfoList top = QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& item : top)
            findBundles(item.filePath(), join(prefix, item.fileName()), bundles);
        for (const auto& bundle : bundles)
            m_bundles.append(bundle.first + QLatin1Char('/'));
        // The thread is joined when the walk ends, also when it fails: a
        // pooled one would idle on while the tool exits and tears down.
        QList<JudgeIssue> validated;
        std::jthread validation([&validated, &bundles] { validated = validateBundles(bundles); });

        QList<JudgeIssue> found;
        std::swap(found, m_judgement.issues);
        for (const QString& path : items.code)
            judgeBinary(root + QLatin1Char('/') + path, join(prefix, path));
        for (const QString& path : items.unreadable)
            issue(join(prefix, path), kIssueUnreadableItem);
        validation.join();
        found += validated;
        found += m_judgement.issues;
        m_judgement.issues = found;

        // Archives inside are judged with what is left of the submission's
        // share, and no deeper than a few levels (an archive may hold itself):
        // what cannot be unpacked within that could not be checked.
        m_left -= std::min(items.bytes, m_left);
        for (const QString& path : items.archives) {
            const QString shown = join(prefix, path);
            if (depth >= kMostNesting || m_left == 0)
                issue(shown, kIssueUnreadableItem);
            else
                judgeArchiveAt(root + QLatin1Char('/') + path, shown, depth + 1);
        }
    }

    // The bundles that ship: top-level bundles, and those of plain folders.
    static void findBundles(const QString& path, const QString& shown, QList<std::pair<QString, QString>>& bundles)
    {
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isDir())
            return;
        if (isBundleFolder(path)) {
            bundles.append({path, shown});
            return;
        }
        const QFileInfoList children = QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo& child : children)
            findBundles(child.filePath(), join(shown, child.fileName()), bundles);
    }

    static QList<JudgeIssue> validateBundles(const QList<std::pair<QString, QString>>& bundles)
    {
        QList<JudgeIssue> issues;
        for (const auto& [path, shown] : bundles) {
            auto code = StaticCode::createWithPath(path);
            if (!code)
                issues.append(JudgeIssue{shown, QString::fromUtf8(believed::kIssueBadSignature), {}});
            else if (!code->isSigned())
                issues.append(JudgeIssue{shown, QString::fromUtf8(believed::kIssueNotSigned), {}});
            else if (!code->validate(csflags::kCheckAllArchitectures | csflags::kCheckNestedCode | csflags::kStrictValidate
                                     | csflags::kRestrictSymlinks)
                          .ok())
                issues.append(JudgeIssue{shown, QString::fromUtf8(believed::kIssueBadSignature), {}});
        }
        return issues;
    }

    void judgeBinary(const QString& path, const QString& shown)
    {
        auto code = StaticCode::createWithPath(path);
        if (!code) {
            issue(shown, believed::kIssueBadSignature);
            return;
        }
        const QStringList architectures = pieceArchitectures(*code);
        if (!code->isSigned()) {
            for (const QString& architecture : architectures)
                issue(shown, believed::kIssueNotSigned, architecture);
            return;
        }
        // Code inside a shipped bundle was validated with it, nested code
        // included (a nested bundle's executable alone would lack its bundle).
        const bool insideBundle = std::any_of(m_bundles.begin(), m_bundles.end(),
                                              [&path](const QString& bundle) { return path.startsWith(bundle); });
        if (!insideBundle && !code->validate(csflags::kCheckAllArchitectures | csflags::kStrictValidate).ok()) {
            for (const QString& architecture : architectures)
                issue(shown, believed::kIssueBadSignature, architecture);
            return;
        }
        const CodeSignature& signature = *code->pieces().first().signature;
        std::optional<CmsReader> cms;
        if (signature.cms() && !signature.cms()->isEmpty())
            if (auto parsed = CmsReader::parse(*signature.cms()))
                cms = std::move(*parsed);
        const bool timestamped = cms && cms->timestamp().has_value();
        const bool developerId = cms && isDeveloperId(*cms, kDeveloperIdApplicationOid);
        const bool debuggable = requestsGetTaskAllow(signature);
        bool clean = true;
        for (qsizetype i = 0; i < code->pieces().size(); ++i) {
            const StaticCode::Piece& piece = code->pieces()[i];
            const QString& architecture = architectures[i];
            const SliceFacts facts = sliceFacts(*code, piece);
            const std::uint32_t flags = piece.signature ? piece.signature->primary().directory.flags : 0;
            if (!developerId)
                clean = issue(shown, believed::kIssueNotDeveloperId, architecture);
            if (!timestamped)
                clean = issue(shown, believed::kIssueNoTimestamp, architecture);
            if (facts.executable && !(flags & kRuntimeFlag))
                clean = issue(shown, believed::kIssueNoRuntime, architecture);
            if (facts.executable && debuggable)
                clean = issue(shown, believed::kIssueGetTaskAllow, architecture);
            if (facts.sdk && *facts.sdk < kLowestSdk)
                clean = issue(shown, believed::kIssueOldSdk, architecture);
        }
        if (clean)
            addTickets(*code, shown, architectures);
    }

    // A signed disk image or flat package as a whole.
    void judgeSignedImage(const QString& path)
    {
        auto code = StaticCode::createWithPath(path);
        if (!code || !code->isSigned()) {
            issue(m_name, believed::kIssueNotSigned);
            return;
        }
        if (!code->validate(csflags::kCheckAllArchitectures).ok()) {
            issue(m_name, believed::kIssueBadSignature);
            return;
        }
        const CmsChain chain = code->signerChain();
        if (!(chain.trusted && chain.systemAnchor && !chain.certificates.isEmpty()
              && hasExtension(chain.certificates.first(), kDeveloperIdApplicationOid)))
            issue(m_name, believed::kIssueNotDeveloperId);
        else if (!code->signingInformation().timestamp)
            issue(m_name, believed::kIssueNoTimestamp);
        else
            m_judgement.tickets.append(TicketEntry{m_name, hex20(code->cdhash()), {}});
    }

    void judgePackageSignature(const QByteArray& bytes, const archive::XarArchive& xar)
    {
        if (tools::pkg::judgeSignature(xar).verdict != tools::pkg::SignatureVerdict::DeveloperId) {
            issue(m_name, believed::kIssuePackageNotSigned);
            return;
        }
        if (std::optional<QByteArray> digest = NotarizationTicket::packageDigest(bytes))
            m_judgement.tickets.append(TicketEntry{m_name, hex20(*digest), {}});
    }

    bool issue(const QString& path, const char* message, const QString& architecture = {})
    {
        m_judgement.issues.append(JudgeIssue{path, QString::fromUtf8(message), architecture});
        return false;
    }

private:
    static QString join(const QString& prefix, const QString& name)
    {
        return prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
    }

    static QStringList pieceArchitectures(const StaticCode& code)
    {
        QStringList list;
        for (const StaticCode::Piece& piece : code.pieces())
            list.append(piece.architecture);
        return list;
    }

    static bool requestsGetTaskAllow(const CodeSignature& signature)
    {
        ns::Ref<ns::Dictionary> entitlements;
        if (signature.entitlements())
            entitlements = signature.entitlements()->plist();
        else if (signature.entitlementsDer())
            entitlements = signature.entitlementsDer()->plist();
        if (!entitlements)
            return false;
        const auto value = ns::refCast<ns::Number>(entitlements->objectForKey(QStringLiteral("com.apple.security.get-task-allow")));
        return value && value->boolValue();
    }

    // Whether the signer's chain, judged at the time stamp (else now), reaches
    // a system root with a leaf of the given kind. Binaries of one app share
    // their signer and mostly their time stamp, and building a chain reads the
    // anchors afresh, so verdicts are kept per signer, chain and moment.
    bool isDeveloperId(const CmsReader& cms, const char* leafOid)
    {
        const QDateTime moment = cms.timestamp().value_or(QDateTime::currentDateTimeUtc());
        QByteArray key = moment.toString(Qt::ISODate).toLatin1() + leafOid;
        for (const security::Certificate& certificate : cms.certificates())
            key += certificate.sha1();
        const auto cached = m_chains.constFind(key);
        if (cached != m_chains.constEnd())
            return *cached;
        const CmsChain chain = cms.chain(moment);
        const bool verdict = chain.trusted && chain.systemAnchor && !chain.certificates.isEmpty()
            && hasExtension(chain.certificates.first(), leafOid);
        m_chains.insert(key, verdict);
        return verdict;
    }

    void addTickets(const StaticCode& code, const QString& shown, const QStringList& architectures)
    {
        const QList<QByteArray> hashes = code.allCdhashes();
        for (qsizetype i = 0; i < hashes.size(); ++i) {
            // Directories come piece by piece; with one directory per piece the
            // architecture is that piece's.
            const QString architecture = hashes.size() == architectures.size() ? architectures[i] : architectures.value(0);
            m_judgement.tickets.append(TicketEntry{shown, hex20(hashes[i]), architecture});
        }
    }

    QString m_name;
    Judgement& m_judgement;
    QStringList m_bundles;
    QHash<QByteArray, bool> m_chains;
    std::uint64_t m_left = kMostUnpacked;   // what the submission may still expand to
};

} // namespace

ArchiveKind archiveKind(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ArchiveKind::Unknown;
    const QByteArray head = file.read(4);
    if (head == QByteArray("PK\x03\x04", 4) || head == QByteArray("PK\x05\x06", 4))
        return ArchiveKind::Zip;
    if (head == "xar!")
        return ArchiveKind::Package;
    if (file.size() >= 512 && file.seek(file.size() - 512) && file.read(4) == "koly")
        return ArchiveKind::DiskImage;
    return ArchiveKind::Unknown;
}

Judgement judgeArchive(const QString& path, const QString& name)
{
    Judgement judgement;
    Judge judge(name, judgement);
    judge.judgeArchiveAt(path, name, 0);
    if (judgement.issues.isEmpty() && judgement.tickets.isEmpty())
        judge.issue(name, believed::kIssueNoCode);
    if (!judgement.issues.isEmpty())
        judgement.tickets.clear();
    return judgement;
}

} // namespace kx::notary
