// StaticCode's validation: each piece's directories, bound files and CMS, then
// a bundle's root, resource seal and nested code.
#include "platform/security/StaticCode.h"

#include "platform/core/AtOnceQueue.h"
#include "platform/core/Clock.h"
#include "platform/core/ReadingOpen.h"
#include "platform/security/CmsReader.h"
#include "platform/security/CodeOnDisk.h"
#include "platform/security/CodeResources.h"
#include "platform/security/CodeResourcesXml.h"
#include "platform/security/CodeSignatureCheck.h"
#include "platform/security/CodeSignatureDigest.h"
#include "platform/security/FileDigests.h"
#include "platform/security/FolderListing.h"
#include "platform/security/NotarizationTicket.h"
#include "platform/security/RequirementCompiler.h"
#include "platform/security/StaticCodeRequirement.h"

#include <QTimeZone>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    bool regular = true;   // a plain file (or a link or folder): nothing else can match a seal
    QByteArray native;     // the name as the system spells it
};

// The items of a folder, in byte order of their names' UTF-8 form, as the
// seal is walked. Whether each is a link or a folder comes with the listing:
// a bundle's 10,000 items need no status read of their own.
QList<FolderEntry> sortedEntries(QList<FolderEntry> entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.key < b.key; });
    return entries;
}

QList<FolderEntry> sortedEntries(const QString& folder)
{
    QList<FolderEntry> entries;
    for (ListedItem& item : listFolder(folder)) {
        QByteArray key = item.name.toUtf8();
        entries.append({std::move(item.name), std::move(key), item.link, item.folder, true, {}});
    }
    return sortedEntries(std::move(entries));
}

// At most kMostHeld folders are held at once across the process, however
// far a walk gets ahead of its checks: beyond that the items are reached by
// their paths, as when a folder cannot be held.
constexpr int kMostHeld = 128;
std::atomic<int> heldFolders{0};

// The sealed root, by its path.
Held holdFolder(const QString& path) { return codesign::holdFolder(AT_FDCWD, QFile::encodeName(path), 0, heldFolders, kMostHeld); }

// A folder the walk met by its listing, not through a link put in its place.
Held holdFolder(const Held& parent, const QByteArray& name, const QString& path)
{
    return parent ? codesign::holdFolder(parent->fd(), name, O_NOFOLLOW, heldFolders, kMostHeld)
                  : codesign::holdFolder(AT_FDCWD, QFile::encodeName(path), O_NOFOLLOW, heldFolders, kMostHeld);
}

// A held folder's items as sortedEntries(path) gives them, with each one's
// kind from the listing.
QList<FolderEntry> sortedEntries(const HeldFolder& folder)
{
    QList<FolderEntry> entries;
    for (ListedItem& item : listFolder(folder)) {
        QByteArray key = item.name.toUtf8();
        entries.append({std::move(item.name), std::move(key), item.link, item.folder, item.regular, std::move(item.native)});
    }
    return sortedEntries(std::move(entries));
}

// The digest a seal records of a file, read beneath its held folder; nothing
// when it cannot be read whole. A link put in the file's place since the
// listing is not followed, and a pipe put there does not hold the check up.
std::optional<QByteArray> heldFileDigest(const HeldFolder& folder, const QByteArray& name, HashType type)
{
    return digestFileAt(folder.fd(), name, type, O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
}

// The walk of a bundle's sealed folder against its seal, in two steps. The
// walk lists the folders in byte order on the calling thread and decides
// only the folders (nested bundles are met there); every other item becomes
// a candidate in walk order, checked (the rule, a link's target, a file's
// digest, nested code in depth) on other threads from the moment the walk
// meets it, each into its own slot. The verdict is then made from the slots
// in walk order: the same problems in the same order, and the same first
// nested failure, however many threads checked them.
class SealWalk {
public:
    SealWalk(const StaticCode& code, const SealForCheck& seal, bool version2, std::uint32_t flags)
        : m_code(code), m_version2(version2), m_flags(flags), m_rules(version2 ? seal.rules2 : seal.rules), m_files(seal)
    {
        const QDir root(code.sealRoot());
        m_mainExecutable = root.relativeFilePath(QFileInfo(code.mainExecutablePath()).absoluteFilePath());
        m_rootPrefix = root.filePath(QStringLiteral("x")).chopped(1);
    }

    CodeCheck run()
    {
        m_seenRows.assign(std::size_t(m_files.size()), 0);
        walk(QString(), holdFolder(m_code.sealRoot()));
        // Counted while the last candidates are still being checked.
        qsizetype required = 0;
        for (qsizetype i = 0; i < m_files.size(); ++i)
            required += m_files.isOptional(i) ? 0 : 1;
        m_checking.finish();
        takeChecked();
        if (m_nestedFailure)
            return *m_nestedFailure;
        // Each item is met once: when as many required entries were met as
        // the seal lists, none is missing, and which are is only looked for
        // when fewer were.
        if (m_requiredMet < required) {
            for (qsizetype i = 0; i < m_files.size(); ++i)
                if (!m_files.isOptional(i) && !m_seenRows[std::size_t(i)])
                    m_problems.append(QStringLiteral("file missing: ") + absolute(m_files.path(i)));
        }
        if (!m_problems.isEmpty())
            return CodeCheck::failure(errSecCSBadResource, m_problems.first(), m_problems);
        CodeCheck passed;
        passed.validatedNested = m_validatedNested;
        return passed;
    }

    // Each link that leaves the bundle, one line each with where it leads.
    const QStringList& escapingLinks() const { return m_escapingLinks; }

private:
    struct Candidate {
        enum class Kind { File, Link, NestedBundle };
        Candidate(QString relative, Kind kind) : relative(std::move(relative)), kind(kind) {}
        Candidate(QString relative, Kind kind, Held folder, QByteArray name, bool regular)
            : relative(std::move(relative)), kind(kind), folder(std::move(folder)), name(std::move(name)), regular(regular)
        {
        }
        QString relative;
        Kind kind = Kind::File;
        Held folder;                // a file's: the folder it is read beneath, by its name
        QByteArray name;
        bool regular = true;
        // What checking it found.
        bool seen = false;          // the seal's entry for it was looked at
        bool required = false;      // and the seal lists it, not as optional
        QString problem;            // "file added: ...", "file modified: ...", or none
        bool escapes = false;       // a link that leaves the bundle
        // Checked as nested code: what its check found and validated, itself
        // last. Few items are, and a big bundle has a candidate per file.
        struct Nested {
            CodeCheck check;
            QStringList validated;
        };
        std::unique_ptr<Nested> nested;
        std::atomic<bool> checked{false};   // set last, by the thread that checked it
    };

    QString absolute(const QString& relative) const { return m_rootPrefix + relative; }

    // A candidate is let go once it is checked and every one before it was
    // taken into the verdict, in walk order: what a big bundle's walk holds
    // is the candidates that wait, not one per item.
    void takeChecked()
    {
        while (!m_candidates.empty() && m_candidates.front().checked.load(std::memory_order_acquire)) {
            take(m_candidates.front());
            m_candidates.pop_front();
        }
    }

    // The verdict as the candidates come in walk order: the first nested
    // failure is the check's, whatever came before or after it.
    void take(const Candidate& candidate)
    {
        if (m_nestedFailure)
            return;
        if (candidate.nested) {
            m_validatedNested.append(candidate.nested->validated);
            if (!candidate.nested->check.ok()) {
                m_nestedFailure = candidate.nested->check;
                return;
            }
        }
        if (candidate.seen && candidate.required)
            ++m_requiredMet;
        if (!candidate.problem.isEmpty())
            m_problems.append(candidate.problem);
        if (candidate.escapes)
            m_escapingLinks.append(QStringLiteral("symbolic link leaves the bundle: %1 -> %2")
                                       .arg(absolute(candidate.relative), linkText(absolute(candidate.relative))));
    }

    // A walk that gets far ahead of its checks checks with them until the
    // first that waits is done or none is left untaken; then it walks on.
    void add(Candidate& candidate)
    {
        m_checking.add(candidate);
        constexpr std::size_t kMostWaiting = 1024;
        while (m_candidates.size() > kMostWaiting && !m_candidates.front().checked.load(std::memory_order_acquire)
               && m_checking.workOne()) {
        }
        takeChecked();
    }

    // The seal's entry for a candidate, which the seal then counts as met.
    std::optional<CodeResourceEntry> lookUp(const Candidate& candidate) const
    {
        const qsizetype row = m_files.indexOf(candidate.relative);
        if (row < 0)
            return std::nullopt;
        m_seenRows[std::size_t(row)] = 1;
        return m_files.entry(row);
    }

    // A folder that is not held is listed by its path, and its files are read by theirs.
    void walk(const QString& folder, const Held& held)
    {
        const QString folderPath = folder.isEmpty() ? m_code.sealRoot() : absolute(folder);
        for (FolderEntry& item : held ? sortedEntries(*held) : sortedEntries(folderPath)) {
            const QString& name = item.name;
            if (folder.isEmpty() && (name == QStringLiteral("_CodeSignature") || name == QStringLiteral("CodeResources")
                                     || name == QStringLiteral("_MASReceipt")))
                continue;
            QString relative = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
            if (relative == m_mainExecutable)
                continue;
            if (item.link) {
                add(m_candidates.emplace_back(std::move(relative), Candidate::Kind::Link));
                continue;
            }
            if (item.folder) {
                const CodeResourceRule* rule = CodeResources::matchingRule(m_rules, relative);
                if (rule && rule->nested && CodeOnDisk::nestedCode(absolute(relative)) == NestedCode::Bundle) {
                    add(m_candidates.emplace_back(std::move(relative), Candidate::Kind::NestedBundle));
                    continue;
                }
                Held inner = holdFolder(held, item.native, absolute(relative));
                walk(relative, inner);
                continue;
            }
            add(m_candidates.emplace_back(std::move(relative), Candidate::Kind::File, held,
                                                     std::move(item.native), item.regular));
        }
    }

    // Each candidate writes its own slot only; the seal and the rules are read by all.
    void check(Candidate& candidate) const
    {
        if (candidate.kind == Candidate::Kind::NestedBundle)
            return checkNested(candidate, lookUp(candidate));
        const CodeResourceRule* rule = CodeResources::matchingRule(m_rules, candidate.relative);
        if (!rule || rule->omit)
            return;
        const std::optional<CodeResourceEntry> entry = lookUp(candidate);
        if (candidate.kind == Candidate::Kind::Link)
            return checkSymlink(candidate, entry);
        // A file is checked as the seal records it: by its cdhash when it
        // was sealed as nested code, by its hashes otherwise. One the
        // seal does not list is added, whatever it holds.
        if (entry && entry->isNestedCode())
            return checkNested(candidate, entry);
        checkFile(candidate, entry);
    }

    using Entry = const std::optional<CodeResourceEntry>&;

    void checkSymlink(Candidate& candidate, Entry entry) const
    {
        candidate.seen = true;
        const QString path = absolute(candidate.relative);
        const QString target = linkText(path);
        if ((m_flags & (csflags::kStrictValidate | csflags::kRestrictSymlinks)) && escapesBundle(candidate.relative, target))
            candidate.escapes = true;
        if (!entry) {
            candidate.problem = QStringLiteral("file added: ") + path;
            return;
        }
        candidate.required = !entry->optional;
        if (!entry->symlink || *entry->symlink != target)
            candidate.problem = QStringLiteral("file modified: ") + path;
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

    // A file that cannot be read or whose digest differs is modified; one
    // that matches leaves no problem.
    void checkFile(Candidate& candidate, Entry entry) const
    {
        candidate.seen = true;
        if (!entry) {
            candidate.problem = QStringLiteral("file added: ") + absolute(candidate.relative);
            return;
        }
        candidate.required = !entry->optional;
        if (entry->isSymlink() || (!(m_version2 && entry->hash2) && !entry->hash)) {
            candidate.problem = QStringLiteral("file modified: ") + absolute(candidate.relative);
            return;
        }
        const bool byHash2 = m_version2 && entry->hash2;
        std::optional<QByteArray> digest;
        if (candidate.folder) {
            if (candidate.regular)
                digest = heldFileDigest(*candidate.folder, candidate.name, byHash2 ? HashType::Sha256 : HashType::Sha1);
        } else {
            const FileDigest read = digestFile(FileDigestRequest{absolute(candidate.relative), !byHash2, byHash2});
            if (read.read)
                digest = byHash2 ? read.sha256 : read.sha1;
        }
        if (!digest || *digest != (byHash2 ? *entry->hash2 : *entry->hash))
            candidate.problem = QStringLiteral("file modified: ") + absolute(candidate.relative);
    }

    // Nested code is checked where the walk meets it; the first failure in
    // walk order is the one reported, as when the walk stops at it. A nested
    // bundle checks its own nested code the same way.
    void checkNested(Candidate& candidate, Entry entry) const
    {
        candidate.seen = true;
        if (!entry) {
            candidate.problem = QStringLiteral("file added: ") + absolute(candidate.relative);
            return;
        }
        candidate.required = !entry->optional;
        if (!entry->isNestedCode())
            return checkFile(candidate, entry);
        candidate.nested = std::make_unique<Candidate::Nested>();
        checkNestedItem(candidate, *entry);
    }

    void checkNestedItem(Candidate& item, const CodeResourceEntry& entry) const
    {
        const QString& relative = item.relative;
        const QString path = absolute(relative);
        const QStringList where{QStringLiteral("In subcomponent: ") + path};
        auto nested = StaticCode::createWithPath(path);
        if (!nested) {
            item.nested->check = CodeCheck::failure(nested.error().status, nested.error().reason, where);
            return;
        }
        if (!nested->isSigned()) {
            item.nested->check = CodeCheck::failure(errSecCSUnsigned, QStringLiteral("nested code is not signed"), where);
            return;
        }
        if (m_flags & csflags::kCheckNestedCode) {
            CodeCheck inner = nested->validate(m_flags & ~csflags::kRestrictToAppLike);
            item.nested->validated.append(inner.validatedNested);
            if (!inner.ok()) {
                item.nested->check = CodeCheck::failure(inner.status, inner.reason, where + inner.details);
                return;
            }
            item.nested->validated.append(path);
        }
        const QList<QByteArray> hashes = nested->allCdhashes();
        if (std::none_of(hashes.cbegin(), hashes.cend(), [&](const QByteArray& h) { return h == *entry.cdhash; })) {
            item.nested->check = CodeCheck::failure(errSecCSBadNestedCode, QStringLiteral("the recorded cdhash of %1 differs").arg(relative), where);
            return;
        }
        // The seal records the requirement the nested code must satisfy (its
        // designated requirement when the bundle was signed). It is evaluated
        // against the code, as the main executable's is: the same text says
        // nothing about whether the signature satisfies it.
        if (entry.requirement) {
            auto recorded = RequirementCompiler::compile(*entry.requirement);
            if (!recorded) {
                item.nested->check = CodeCheck::failure(errSecCSResourcesInvalid,
                                                      QStringLiteral("the recorded requirement of %1 cannot be read: %2").arg(relative, recorded.error()),
                                                      where);
                return;
            }
            const CodeCheck met = nested->checkRequirement(*recorded);
            if (!met.ok()) {
                item.nested->check = CodeCheck::failure(errSecCSBadNestedCode,
                                                      QStringLiteral("%1 does not satisfy its recorded requirement: %2").arg(relative, met.reason), where);
                return;
            }
        }
    }

    const StaticCode& m_code;
    bool m_version2;
    std::uint32_t m_flags;
    const QList<CodeResourceRule>& m_rules;
    const SealForCheck& m_files;   // the list the check goes by
    QString m_mainExecutable;
    QString m_rootPrefix;   // the sealed folder's path and a "/"
    // The candidates not yet in the verdict, in walk order: it grows at its
    // end and is let go of at its front, which keeps the others in place.
    std::deque<Candidate> m_candidates;
    // A candidate lets go of its folder and name once checked, so a folder is held
    // only while its items wait. A nested bundle's walk meets an item or
    // two: it starts no threads for them.
    AtOnceQueue<Candidate> m_checking{[this](Candidate& candidate) {
                                          check(candidate);
                                          candidate.folder.reset();
                                          candidate.name = QByteArray();
                                          candidate.checked.store(true, std::memory_order_release);
                                      },
                                      8,
                                      AtOnceQueue<Candidate>::Start::OnDemand};   // ends before the candidates do
    // The verdict so far, of the candidates let go.
    std::optional<CodeCheck> m_nestedFailure;
    qsizetype m_requiredMet = 0;
    QStringList m_problems;
    QStringList m_validatedNested;
    QStringList m_escapingLinks;
    // The seal's rows met by an item, each written by the one thread that
    // checked the item (an item is met once) and read once they are all done.
    mutable std::vector<char> m_seenRows;
};

// A bundle's resource seal as a check reads it, once: the digests the code
// directories bind it by and the check's rows come from the same bytes. A
// big seal with a version-2 list is read from its file a part at a time,
// hashed and read as it comes, and its text is never held whole; any other
// is read whole, hashed and read from that (and then the text is let go
// once the digests and the rows are made).
class SealReading {
public:
    SealReading(QString path, QList<HashType> types) : m_path(std::move(path)), m_types(std::move(types)) {}

    // Reads the seal; `rows`: the check's rows too, not only the digests.
    void read(bool rows)
    {
        constexpr qint64 kInParts = 1024 * 1024;
        const QByteArray native = QFile::encodeName(m_path);
        const int fd = openToRead(AT_FDCWD, native.constData(), O_NONBLOCK | O_NOCTTY);
        if (fd >= 0) {
            struct stat info {};
            const bool big = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kInParts;
            const bool readAsItCame = big && rows && readInParts(fd, qsizetype(info.st_size));
            ::close(fd);
            if (readAsItCame)
                return;
        }
        m_whole = readWholeFile(m_path);
        m_present = m_whole.has_value();
        if (m_present && rows)
            m_seal = SealForCheck::read(*m_whole);
    }

    bool present() const { return m_present; }
    // The seal's digest by `type`; nothing when there is no seal.
    std::optional<QByteArray> digest(HashType type)
    {
        if (!m_present)
            return std::nullopt;
        if (m_whole && !m_digests.contains(int(type)))
            m_digests.insert(int(type), codesign::digest(type, *m_whole));
        return m_digests.value(int(type));
    }
    // The rows, once: the text read whole is let go with them.
    Expected<SealForCheck> takeSeal()
    {
        m_whole.reset();
        return std::move(*m_seal);
    }

private:
    // False when the text is not one this reads in parts, or cannot be
    // read to its end: then it is read whole. Each part is hashed on a
    // thread of its own while the part is read as a seal.
    bool readInParts(int fd, qsizetype size)
    {
        std::vector<PiecewiseDigest> hashes;
        for (HashType type : m_types)
            hashes.emplace_back(type);
        std::atomic<bool> hashed{true};
        std::thread hashing;
        const auto hashedBefore = [&] {
            if (hashing.joinable())
                hashing.join();
        };
        struct Join {
            const std::function<void()> join;
            ~Join() { join(); }
        } join{hashedBefore};
        constexpr qsizetype kPart = 1024 * 1024;
        bool failed = false;
        const auto next = [&](QByteArray& part) {
            part.resize(kPart);
            qsizetype got = 0;
            while (got < kPart) {
                const ssize_t n = ::read(fd, part.data() + got, std::size_t(kPart - got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    failed = true;
                if (n <= 0)
                    break;
                got += qsizetype(n);
            }
            part.truncate(got);
            hashedBefore();
            // The part's bytes are shared with the thread, not copied.
            hashing = std::thread([&hashes, &hashed, bytes = QByteArray(part)] {
                for (PiecewiseDigest& hash : hashes)
                    if (!hash.add(bytes))
                        hashed.store(false);
            });
            return got > 0;
        };
        std::optional<SealForCheck> seal = detail::readPlainSealForCheckInParts(next, size);
        hashedBefore();
        if (!seal || failed || !hashed.load())
            return false;
        for (qsizetype i = 0; i < m_types.size(); ++i) {
            std::optional<QByteArray> digest = hashes[std::size_t(i)].result();
            if (!digest)
                return false;
            m_digests.insert(int(m_types[i]), std::move(*digest));
        }
        m_present = true;
        m_seal = std::move(*seal);
        return true;
    }

    QString m_path;
    QList<HashType> m_types;
    bool m_present = false;
    std::optional<QByteArray> m_whole;
    QHash<int, QByteArray> m_digests;
    std::optional<Expected<SealForCheck>> m_seal;
};

} // namespace

CodeCheck StaticCode::validate(std::uint32_t flags) const
{
    // Nested code checked on the way judges its chains against one reading.
    const CodeAnchors::Scope anchors;
    // A bundle's resource seal is read once, here, for the directories'
    // hashes of it and the walk. A big one is read while the code is
    // checked; a small one is read in less time than a thread takes to start.
    const bool rows = !(flags & csflags::kDoNotValidateResources);
    std::optional<SealReading> sealReading;
    std::thread reading;
    bool sealRead = false;
    if (m_kind == CodeKind::Bundle) {
        QList<HashType> types;
        for (const Piece& piece : m_pieces)
            if (piece.signature)
                for (const CodeSignature::Directory& directory : piece.signature->codeDirectories())
                    if (!types.contains(directory.directory.hashType))
                        types.append(directory.directory.hashType);
        const QString path = QDir(m_sealRoot).filePath(QStringLiteral("_CodeSignature/CodeResources"));
        constexpr qint64 kSealReadApart = 64 * 1024;
        sealReading.emplace(path, types);
        if (rows && QFileInfo(path).size() >= kSealReadApart)
            reading = std::thread([&sealReading] { sealReading->read(true); });
    }
    struct Join {
        std::thread& thread;
        ~Join()
        {
            if (thread.joinable())
                thread.join();
        }
    } join{reading};
    const auto seal = [&]() -> SealReading& {
        if (reading.joinable())
            reading.join();
        else if (!sealRead)
            sealReading->read(rows);
        sealRead = true;
        return *sealReading;
    };
    const auto sealDigest = [&](HashType type) -> std::optional<QByteArray> {
        return sealReading ? seal().digest(type) : std::nullopt;
    };
    const auto readSeal = [&] { return seal().takeSeal(); };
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
        CodeCheck check = validatePiece(piece, flags, sealDigest);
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
    return validateResources(flags, seal().present(), readSeal);
}

CodeCheck StaticCode::validatePiece(const Piece& piece, std::uint32_t flags, const SealDigest& sealDigest) const
{
    if (!piece.problem.isEmpty() || !piece.signature)
        return CodeCheck::failure(errSecCSSignatureFailed, piece.problem);
    const CodeSignature& signature = *piece.signature;
    const QByteArrayView code = QByteArrayView(m_bytes).sliced(qsizetype(piece.offset), qsizetype(piece.size));

    QHash<std::uint32_t, QByteArray> external;
    const QByteArray infoPlist = m_kind == CodeKind::Bundle ? m_infoPlist : piece.boundInfoPlist;
    if (!infoPlist.isEmpty())
        external.insert(1, infoPlist);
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
        if (!isZero(resourcesHash) && !sealDigest(cd.hashType))
            return CodeCheck::failure(errSecCSResourcesNotFound, QStringLiteral("the resource seal is missing"));
        auto special = verifySpecialSlots(signature, directory, external, [&](std::uint32_t slot, HashType type) {
            return slot == 3 ? sealDigest(type) : std::nullopt;
        });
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
    if (&piece == &m_pieces.first()) {
        const std::lock_guard<std::mutex> guard(m_readCms->lock);
        m_readCms->first = *cms;
    }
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

CodeCheck StaticCode::validateResources(std::uint32_t flags, bool sealed, const std::function<Expected<SealForCheck>()>& readSeal) const
{
    if (!sealed) {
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
    auto seal = readSeal();
    if (!seal)
        return CodeCheck::failure(errSecCSResourcesInvalid, seal.error());
    const bool version2 = seal->hasFiles2;
    if (!version2 && (flags & csflags::kStrictValidate))
        return CodeCheck::failure(errSecCSWeakResourceEnvelope, QStringLiteral("version 1 resource seal"));
    SealWalk walk(*this, *seal, version2, flags);
    CodeCheck check = walk.run();
    // The status names no link: the details name each one.
    if (check.ok() && !walk.escapingLinks().isEmpty())
        check = CodeCheck::failure(errSecCSInvalidSymlink, walk.escapingLinks().first(), walk.escapingLinks());
    return check;
}

CodeCheck StaticCode::checkRequirement(const Requirement& requirement) const
{
    const CodeAnchors::Scope anchors;
    if (!isSigned())
        return CodeCheck::failure(errSecCSUnsigned, QStringLiteral("no signature"));
    const Piece& first = m_pieces.first();
    if (!first.signature)
        return CodeCheck::failure(errSecCSSignatureFailed, first.problem);
    const CodeSignature& signature = *first.signature;
    // A deep check judges every nested item's recorded requirement, which
    // reads the identifier and the chain: the plists, the ticket and the
    // chain are gathered only for a requirement that reads them.
    const RequirementNeeds needs = requirementNeeds(requirement.expression);
    RequirementContext context;
    context.identifier = QString::fromUtf8(signature.primary().directory.identifier).toUtf8();
    context.cdhashes = allCdhashes();
    for (const Piece& piece : m_pieces)
        if (piece.signature)
            for (const CodeSignature::Directory& directory : piece.signature->codeDirectories())
                context.cdhashes.append(directory.fullHash());
    if (needs.infoPlist || needs.entitlements) {
        const SigningInformation info = signingInformation(false);
        context.infoPlist = info.infoPlist;
        context.entitlements = info.entitlements;
    }
    context.platform = signature.primary().directory.platform;
    if (needs.notarized)
        context.notarized = NotarizationTicket::checkStapled(*this).ok();
    if (needs.chain) {
        const CmsChain chain = signerChain();
        context.chain = chain.certificates;
        context.chainTrusted = chain.trusted;
        context.systemAnchor = chain.systemAnchor;
    }
    if (!evaluateRequirement(requirement.expression, context))
        return CodeCheck::failure(errSecCSReqFailed, QStringLiteral("requirement not met: %1").arg(requirement.toText()));
    return CodeCheck::passed();
}

std::optional<CmsReader> StaticCode::firstCms() const
{
    if (m_pieces.isEmpty() || !m_pieces.first().signature)
        return std::nullopt;
    const CodeSignature& signature = *m_pieces.first().signature;
    if (!signature.cms() || signature.cms()->isEmpty())
        return std::nullopt;
    {
        const std::lock_guard<std::mutex> guard(m_readCms->lock);
        if (m_readCms->first)
            return m_readCms->first;
    }
    auto cms = CmsReader::parse(*signature.cms());
    if (!cms)
        return std::nullopt;
    return std::move(*cms);
}

CmsChain StaticCode::signerChain() const
{
    const std::optional<CmsReader> cms = firstCms();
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
