// StaticCode's validation: each piece's directories, bound files and CMS, then
// a bundle's root, resource seal and nested code.
#include "platform/security/StaticCode.h"

#include "platform/core/AtOnce.h"
#include "platform/core/Clock.h"
#include "platform/security/CmsReader.h"
#include "platform/security/CodeOnDisk.h"
#include "platform/security/CodeResources.h"
#include "platform/security/CodeSignatureCheck.h"
#include "platform/security/FileDigests.h"
#include "platform/security/FolderListing.h"
#include "platform/security/NotarizationTicket.h"
#include "platform/security/RequirementCompiler.h"
#include "platform/security/StaticCodeRequirement.h"

#include <QTimeZone>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace kx::codesign {

namespace {

bool isZero(const QByteArray& hash)
{
    return hash.count('\0') == hash.size();
}

QDateTime now()
{
    return QDateTime::fromMSecsSinceEpoch(Clock::current().wallMilliseconds(), Qt::UTC);
}

struct FolderEntry {
    QString name;
    QByteArray key;     // the name's UTF-8 form, the order of the walk
    bool link = false;
    bool folder = false;
};

// The items of a folder, in byte order of their names' UTF-8 form, as the
// seal is walked. Whether each is a link or a folder comes with the listing:
// a bundle's 10,000 items need no status read of their own.
QList<FolderEntry> sortedEntries(const QString& folder)
{
    QList<FolderEntry> entries;
    for (ListedItem& item : listFolder(folder)) {
        QByteArray key = item.name.toUtf8();
        entries.append({std::move(item.name), std::move(key), item.link, item.folder});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.key < b.key; });
    return entries;
}

// The walk of a bundle's sealed folder against its seal.
class SealWalk {
public:
    SealWalk(const StaticCode& code, const CodeResources& seal, bool version2, std::uint32_t flags)
        : m_code(code), m_version2(version2), m_flags(flags),
          m_rules(version2 ? seal.rules2 : seal.rules), m_files(version2 ? seal.files2 : seal.files)
    {
        const QDir root(code.sealRoot());
        m_mainExecutable = root.relativeFilePath(QFileInfo(code.mainExecutablePath()).absoluteFilePath());
        m_rootPrefix = root.filePath(QStringLiteral("x")).chopped(1);
    }

    CodeCheck run()
    {
        if (!walk(QString()))
            return m_failure;
        if (!checkNestedItems())
            return m_failure;
        compareFiles();
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            if (!m_seen.contains(it.key()) && !it.value().optional)
                m_problems.append(QStringLiteral("file missing: ") + absolute(it.key()));
        if (!m_problems.isEmpty())
            return CodeCheck::failure(errSecCSBadResource, m_problems.first(), m_problems);
        CodeCheck passed;
        passed.validatedNested = m_validatedNested;
        return passed;
    }

private:
    QString absolute(const QString& relative) const { return m_rootPrefix + relative; }

    // False when a nested-code failure ends the walk.
    bool walk(const QString& folder)
    {
        const QString folderPath = folder.isEmpty() ? m_code.sealRoot() : absolute(folder);
        for (const FolderEntry& item : sortedEntries(folderPath)) {
            const QString& name = item.name;
            const QString relative = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
            if (folder.isEmpty() && (name == QStringLiteral("_CodeSignature") || name == QStringLiteral("CodeResources")
                                     || name == QStringLiteral("_MASReceipt")))
                continue;
            if (relative == m_mainExecutable)
                continue;
            const QString path = absolute(relative);
            const CodeResourceRule* rule = CodeResources::matchingRule(m_rules, relative);
            if (item.link) {
                if (rule && !rule->omit)
                    checkSymlink(relative, path);
                continue;
            }
            if (item.folder) {
                if (rule && rule->nested && CodeOnDisk::nestedCode(path) == NestedCode::Bundle) {
                    if (!checkNested(relative))
                        return false;
                    continue;
                }
                if (!walk(relative))
                    return false;
                continue;
            }
            if (!rule || rule->omit)
                continue;
            // A file is checked as the seal records it: by its cdhash when it
            // was sealed as nested code, by its hashes otherwise. One the
            // seal does not list is added, whatever it holds.
            const auto entry = m_files.constFind(relative);
            if (entry != m_files.cend() && entry->isNestedCode()) {
                if (!checkNested(relative))
                    return false;
                continue;
            }
            checkFile(relative);
        }
        return true;
    }

    void checkSymlink(const QString& relative, const QString& path)
    {
        m_seen.insert(relative);
        const QString target = linkText(path);
        if ((m_flags & (csflags::kStrictValidate | csflags::kRestrictSymlinks)) && escapesBundle(relative, target) && m_failure.ok())
            m_symlinkProblem = true;
        const auto entry = m_files.constFind(relative);
        if (entry == m_files.cend()) {
            m_problems.append(QStringLiteral("file added: ") + path);
            return;
        }
        if (!entry->symlink || *entry->symlink != target)
            m_problems.append(QStringLiteral("file modified: ") + path);
    }

    bool escapesBundle(const QString& relative, const QString& target) const
    {
        if (target.startsWith(QLatin1Char('/')))
            return true;
        int depth = int(relative.count(QLatin1Char('/')));
        for (const QString& part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (part == QStringLiteral(".."))
                --depth;
            else if (part != QStringLiteral("."))
                ++depth;
            if (depth < 0)
                return true;
        }
        return false;
    }

    void checkFile(const QString& relative)
    {
        m_seen.insert(relative);
        const QString path = absolute(relative);
        const auto entry = m_files.constFind(relative);
        if (entry == m_files.cend()) {
            m_problems.append(QStringLiteral("file added: ") + path);
            return;
        }
        if (entry->isSymlink() || (!(m_version2 && entry->hash2) && !entry->hash)) {
            m_problems.append(QStringLiteral("file modified: ") + path);
            return;
        }
        // Hashed from now on, compared after the walk; the problem keeps its
        // place among the others meanwhile.
        const bool byHash2 = m_version2 && entry->hash2;
        m_comparisons.append(Comparison{m_problems.size(), byHash2 ? *entry->hash2 : *entry->hash, byHash2});
        m_requests.append(FileDigestRequest{path, !byHash2, byHash2});
        m_digests.add(m_requests.last());
        m_problems.append(QString());
    }

    // Fills the places checkFile() kept: a file that cannot be read or whose
    // digest differs is modified; one that matches leaves no problem.
    void compareFiles()
    {
        const QList<FileDigest> digests = m_digests.results();
        for (qsizetype i = 0; i < digests.size(); ++i) {
            const Comparison& comparison = m_comparisons[i];
            const FileDigest& digest = digests[i];
            const bool same = digest.read && (comparison.byHash2 ? digest.sha256 : digest.sha1) == comparison.sealed;
            if (!same)
                m_problems[comparison.problem] = QStringLiteral("file modified: ") + m_requests[i].path;
        }
        m_problems.removeAll(QString());
    }

    // Nested code is listed in walk order and checked after the walk, several
    // items at once; the first failure in walk order is the one reported, as
    // when the walk stops at it.
    bool checkNested(const QString& relative)
    {
        m_seen.insert(relative);
        const QString path = absolute(relative);
        const auto entry = m_files.constFind(relative);
        if (entry == m_files.cend()) {
            m_problems.append(QStringLiteral("file added: ") + path);
            return true;
        }
        if (!entry->isNestedCode()) {
            checkFile(relative);
            return true;
        }
        m_nested.append(Nested{relative, path, &entry.value(), {}, {}});
        return true;
    }

    bool checkNestedItems()
    {
        // Several at once; a nested bundle checks its own nested code the same way.
        forEachAtOnce(m_nested.size(), [this](qsizetype i) { checkNestedItem(m_nested[i]); });
        for (const Nested& nested : std::as_const(m_nested)) {
            m_validatedNested.append(nested.validated);
            if (!nested.check.ok()) {
                m_failure = nested.check;
                return false;
            }
        }
        return true;
    }

    struct Nested {
        QString relative;
        QString path;
        const CodeResourceEntry* entry = nullptr;
        CodeCheck check;
        QStringList validated;   // what its check validated, itself last
    };

    void checkNestedItem(Nested& item) const
    {
        const QString& relative = item.relative;
        const QString& path = item.path;
        const CodeResourceEntry& entry = *item.entry;
        const QStringList where{QStringLiteral("In subcomponent: ") + path};
        auto nested = StaticCode::createWithPath(path);
        if (!nested) {
            item.check = CodeCheck::failure(nested.error().status, nested.error().reason, where);
            return;
        }
        if (!nested->isSigned()) {
            item.check = CodeCheck::failure(errSecCSUnsigned, QStringLiteral("nested code is not signed"), where);
            return;
        }
        if (m_flags & csflags::kCheckNestedCode) {
            CodeCheck inner = nested->validate(m_flags & ~csflags::kRestrictToAppLike);
            item.validated.append(inner.validatedNested);
            if (!inner.ok()) {
                item.check = CodeCheck::failure(inner.status, inner.reason, where + inner.details);
                return;
            }
            item.validated.append(path);
        }
        const QList<QByteArray> hashes = nested->allCdhashes();
        if (std::none_of(hashes.cbegin(), hashes.cend(), [&](const QByteArray& h) { return h == *entry.cdhash; })) {
            item.check = CodeCheck::failure(errSecCSBadNestedCode, QStringLiteral("the recorded cdhash of %1 differs").arg(relative), where);
            return;
        }
        // The seal records the requirement the nested code must satisfy (its
        // designated requirement when the bundle was signed). It is evaluated
        // against the code, as the main executable's is: the same text says
        // nothing about whether the signature satisfies it.
        if (entry.requirement) {
            auto recorded = RequirementCompiler::compile(*entry.requirement);
            if (!recorded) {
                item.check = CodeCheck::failure(errSecCSResourcesInvalid,
                                                QStringLiteral("the recorded requirement of %1 cannot be read: %2").arg(relative, recorded.error()),
                                                where);
                return;
            }
            const CodeCheck met = nested->checkRequirement(*recorded);
            if (!met.ok()) {
                item.check = CodeCheck::failure(errSecCSBadNestedCode,
                                                QStringLiteral("%1 does not satisfy its recorded requirement: %2").arg(relative, met.reason), where);
                return;
            }
        }
    }

public:
    bool symlinkProblem() const { return m_symlinkProblem; }

private:
    const StaticCode& m_code;
    bool m_version2;
    std::uint32_t m_flags;
    const QList<CodeResourceRule>& m_rules;
    const QMap<QString, CodeResourceEntry>& m_files;
    QString m_mainExecutable;
    QString m_rootPrefix;   // the sealed folder's path and a "/"
    QSet<QString> m_seen;
    struct Comparison {
        qsizetype problem = 0;   // its place in m_problems
        QByteArray sealed;
        bool byHash2 = false;
    };
    QStringList m_problems;
    QList<Comparison> m_comparisons;
    QList<FileDigestRequest> m_requests;   // one per comparison
    FileDigestQueue m_digests;             // hashing them since the walk met them
    QStringList m_validatedNested;
    QList<Nested> m_nested;   // in walk order
    CodeCheck m_failure;
    bool m_symlinkProblem = false;
};

} // namespace

CodeCheck StaticCode::validate(std::uint32_t flags) const
{
    // Nested code checked on the way judges its chains against one reading.
    const CodeAnchors::Scope anchors;
    for (const Piece& piece : m_pieces) {
        if (!piece.signatureOffset) {
            QStringList details;
            if (!piece.architecture.isEmpty())
                details.append(QStringLiteral("In architecture: ") + piece.architecture);
            return CodeCheck::failure(errSecCSUnsigned, QStringLiteral("no signature"), details);
        }
    }
    if (m_pieces.isEmpty())
        return CodeCheck::failure(errSecCSUnsigned, QStringLiteral("no code"));
    for (const Piece& piece : m_pieces) {
        CodeCheck check = validatePiece(piece, flags);
        if (!check.ok()) {
            if (!piece.architecture.isEmpty())
                check.details.append(QStringLiteral("In architecture: ") + piece.architecture);
            return check;
        }
    }
    if ((flags & csflags::kRestrictToAppLike) && !(m_kind == CodeKind::Bundle && m_shape == BundleShape::AppLike))
        return CodeCheck::failure(errSecCSNotAppLike, QStringLiteral("not an app bundle"));
    if (m_kind != CodeKind::Bundle)
        return CodeCheck::passed();
    if (flags & csflags::kStrictValidate) {
        CodeCheck root = validateBundleRoot(flags);
        if (!root.ok())
            return root;
    }
    if (flags & csflags::kDoNotValidateResources)
        return CodeCheck::passed();
    return validateResources(flags);
}

CodeCheck StaticCode::validatePiece(const Piece& piece, std::uint32_t flags) const
{
    if (!piece.problem.isEmpty() || !piece.signature)
        return CodeCheck::failure(errSecCSSignatureFailed, piece.problem);
    const CodeSignature& signature = *piece.signature;
    const QByteArrayView code = QByteArrayView(m_bytes).sliced(qsizetype(piece.offset), qsizetype(piece.size));

    QHash<std::uint32_t, QByteArray> external;
    const QByteArray infoPlist = m_kind == CodeKind::Bundle ? m_infoPlist : piece.boundInfoPlist;
    if (!infoPlist.isEmpty())
        external.insert(1, infoPlist);
    if (m_resources)
        external.insert(3, *m_resources);
    if (m_kind == CodeKind::DiskImage)
        external.insert(6, m_trailer);

    for (const CodeSignature::Directory& directory : signature.codeDirectories()) {
        const CodeDirectory& cd = directory.directory;
        if (!(flags & csflags::kDoNotValidateExecutable)) {
            auto pages = verifyCodePages(cd, code, piece.signatureOffset);
            if (!pages)
                return CodeCheck::failure(errSecCSSignatureFailed, pages.error());
        }
        const QByteArray infoHash = cd.specialSlotHash(1);
        if (!isZero(infoHash) && (infoPlist.isEmpty() || digest(cd.hashType, infoPlist) != infoHash))
            return CodeCheck::failure(errSecCSInfoPlistFailed, QStringLiteral("the Info.plist does not match its hash"));
        const QByteArray resourcesHash = cd.specialSlotHash(3);
        if (!isZero(resourcesHash) && !m_resources)
            return CodeCheck::failure(errSecCSResourcesNotFound, QStringLiteral("the resource seal is missing"));
        auto special = verifySpecialSlots(signature, directory, external);
        if (!special)
            return CodeCheck::failure(errSecCSSignatureFailed, special.error());
    }

    const CodeDirectory& primary = signature.primary().directory;
    const bool hasCms = signature.cms() && !signature.cms()->isEmpty();
    if (signature.isAdhoc()) {
        if (hasCms)
            return CodeCheck::failure(errSecCSSignatureFailed, QStringLiteral("an ad-hoc signature carries a CMS signature"));
        return CodeCheck::passed();
    }
    if (!hasCms)
        return CodeCheck::failure(errSecCSSignatureFailed, QStringLiteral("the signature has no CMS signature"));
    auto cms = CmsReader::parse(*signature.cms());
    if (!cms)
        return CodeCheck::failure(errSecCSSignatureFailed, cms.error());
    if (auto content = cms->verifyContent(signature.primary().blob); !content)
        return CodeCheck::failure(errSecCSSignatureFailed, content.error());
    QList<QByteArray> cdhashes;
    QList<QByteArray> fullHashes;
    for (const CodeSignature::Directory& directory : signature.codeDirectories()) {
        cdhashes.append(directory.cdhash());
        fullHashes.append(directory.fullHash());
    }
    if (cms->hasCdhashList() && cms->cdhashes() != cdhashes)
        return CodeCheck::failure(errSecCSSignatureFailed, QStringLiteral("the signed cdhash list does not match the directories"));
    if (!cms->agileHashes().isEmpty()) {
        if (cms->agileHashes().size() != fullHashes.size())
            return CodeCheck::failure(errSecCSSignatureFailed, QStringLiteral("the signed hash list does not match the directories"));
        for (qsizetype i = 0; i < fullHashes.size(); ++i)
            if (cms->agileHashes()[i].hash != fullHashes[i])
                return CodeCheck::failure(errSecCSSignatureFailed, QStringLiteral("the signed hash of directory %1 does not match").arg(i));
    }
    if (auto stamp = cms->verifyTimestamp(); !stamp)
        return CodeCheck::failure(errSecCSSignatureFailed, stamp.error());
    const security::Certificate& leaf = cms->signer();
    const QDateTime moment = cms->timestamp().value_or(now());
    if (leaf.notAfter().isValid() && leaf.notAfter() < moment)
        return CodeCheck::failure(CSSMERR_TP_CERT_EXPIRED, QStringLiteral("the signing certificate expired before %1").arg(moment.toString(Qt::ISODate)));
    if (primary.teamIdentifier && !primary.teamIdentifier->isEmpty()) {
        const std::optional<QString> unit = certificateField(leaf, "subject.OU");
        if (!unit || *unit != QString::fromUtf8(*primary.teamIdentifier))
            return CodeCheck::failure(errSecCSBadTeamIdentifier, QStringLiteral("the team identifier is not the certificate's"));
    }
    return CodeCheck::passed();
}

CodeCheck StaticCode::validateBundleRoot(std::uint32_t) const
{
    const QDir bundle(m_path);
    if (m_shape == BundleShape::AppLike) {
        for (const FolderEntry& item : sortedEntries(m_path))
            if (item.name != QStringLiteral("Contents"))
                return CodeCheck::failure(errSecCSUnsealedAppRoot, QStringLiteral("%1 in the bundle root").arg(item.name));
    } else if (m_shape == BundleShape::Framework) {
        for (const FolderEntry& item : sortedEntries(m_path)) {
            const QString& name = item.name;
            if (name == QStringLiteral("Versions"))
                continue;
            // Only links into the current version may sit beside Versions.
            const QString target = linkText(bundle.filePath(name));
            const QString version = QStringLiteral("Versions/") + QFileInfo(m_sealRoot).fileName() + QLatin1Char('/');
            if ((!target.startsWith(QStringLiteral("Versions/Current/")) && !target.startsWith(version))
                || target.split(QLatin1Char('/')).contains(QStringLiteral("..")))
                return CodeCheck::failure(errSecCSUnsealedFrameworkRoot, QStringLiteral("%1 in the framework root").arg(name));
        }
    }
    if (QFileInfo(m_executablePath).isSymLink())
        return CodeCheck::failure(errSecCSBadMainExecutable, QStringLiteral("the main executable is a symbolic link"));
    const QFileInfo plist(QDir(m_sealRoot).filePath(m_infoPlistRelative));
    if (plist.isSymLink())
        return CodeCheck::failure(errSecCSRegularFile, QStringLiteral("the Info.plist is a symbolic link"));
    return CodeCheck::passed();
}

CodeCheck StaticCode::validateResources(std::uint32_t flags) const
{
    if (!m_resources) {
        // Nothing sealed: only the executable and the files the directory binds may be there.
        const QDir root(m_sealRoot);
        const QString executable = root.relativeFilePath(m_executablePath);
        QStringList pending{QString()};
        while (!pending.isEmpty()) {
            const QString folder = pending.takeFirst();
            for (const FolderEntry& item : sortedEntries(folder.isEmpty() ? m_sealRoot : root.filePath(folder))) {
                const QString& name = item.name;
                const QString relative = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
                if (relative == executable || relative == m_infoPlistRelative || relative == QStringLiteral("PkgInfo")
                    || relative == QStringLiteral("_CodeSignature") || relative == QStringLiteral("CodeResources"))
                    continue;
                const QFileInfo info(root.filePath(relative));
                if (info.isDir() && !info.isSymLink())
                    pending.append(relative);
                else
                    return CodeCheck::failure(errSecCSResourcesNotSealed, QStringLiteral("%1 is not sealed").arg(relative));
            }
        }
        return CodeCheck::passed();
    }
    auto seal = CodeResources::parse(*m_resources);
    if (!seal)
        return CodeCheck::failure(errSecCSResourcesInvalid, seal.error());
    const bool version2 = seal->hasFiles2;
    if (!version2 && (flags & csflags::kStrictValidate))
        return CodeCheck::failure(errSecCSWeakResourceEnvelope, QStringLiteral("version 1 resource seal"));
    SealWalk walk(*this, *seal, version2, flags);
    CodeCheck check = walk.run();
    if (check.ok() && walk.symlinkProblem())
        return CodeCheck::failure(errSecCSInvalidSymlink, QStringLiteral("a symbolic link leaves the bundle"));
    return check;
}

CodeCheck StaticCode::checkRequirement(const Requirement& requirement) const
{
    const CodeAnchors::Scope anchors;
    if (!isSigned())
        return CodeCheck::failure(errSecCSUnsigned, QStringLiteral("no signature"));
    RequirementContext context;
    const SigningInformation info = signingInformation(false);
    context.identifier = info.identifier.toUtf8();
    context.cdhashes = allCdhashes();
    for (const Piece& piece : m_pieces)
        if (piece.signature)
            for (const CodeSignature::Directory& directory : piece.signature->codeDirectories())
                context.cdhashes.append(directory.fullHash());
    context.infoPlist = info.infoPlist;
    context.entitlements = info.entitlements;
    const CodeSignature& signature = *m_pieces.first().signature;
    context.platform = signature.primary().directory.platform;
    context.notarized = NotarizationTicket::checkStapled(*this).ok();
    const CmsChain chain = signerChain();
    context.chain = chain.certificates;
    context.chainTrusted = chain.trusted;
    context.systemAnchor = chain.systemAnchor;
    if (!evaluateRequirement(requirement.expression, context))
        return CodeCheck::failure(errSecCSReqFailed, QStringLiteral("requirement not met: %1").arg(requirement.toText()));
    return CodeCheck::passed();
}

CmsChain StaticCode::signerChain() const
{
    if (m_pieces.isEmpty() || !m_pieces.first().signature)
        return {};
    const CodeSignature& signature = *m_pieces.first().signature;
    if (!signature.cms() || signature.cms()->isEmpty())
        return {};
    auto cms = CmsReader::parse(*signature.cms());
    if (!cms)
        return {};
    return cms->chain(cms->timestamp().value_or(now()));
}

CodeCheck StaticCode::checkDesignatedRequirement() const
{
    const std::optional<Requirement> designated = designatedRequirement();
    if (!designated)
        return CodeCheck::failure(errSecCSUnsigned, QStringLiteral("no signature"));
    return checkRequirement(*designated);
}

} // namespace kx::codesign
