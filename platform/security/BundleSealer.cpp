#include "platform/security/BundleSealer.h"

#include "platform/core/AtOnce.h"
#include "platform/core/AtOnceQueue.h"
#include "platform/security/CodeOnDisk.h"
#include "platform/security/CodeResourcesXml.h"
#include "platform/security/FileDigests.h"
#include "platform/security/FolderListing.h"
#include "platform/security/SignedItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <unistd.h>

namespace kx::codesign {

namespace {

constexpr const char* kNotSigned = "code object is not signed at all";
constexpr const char* kModified = "invalid signature (code or signature have been modified)";

// The link's own target text, as the seal records it.
QString linkTarget(const QString& path)
{
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), static_cast<size_t>(buffer.size()));
    return length < 0 ? QString() : QFile::decodeName(buffer.first(length));
}

// An item of a folder being sealed. Whether it is a link or a folder comes
// with the folder's listing, so the walk reads no item's status of its own.
struct Entry {
    QString name;
    QString filePath;   // the folder's path and the name
    bool link = false;
    bool folder = false;   // a real folder, not a link to one
};

// The folder's items in the order of their names' UTF-16 code units, as
// QDir's name order has them; `held` the folder's descriptor, or -1.
QList<Entry> entriesOf(const QString& folder, int& held)
{
    QList<Entry> entries;
    const QString prefix = QDir(folder).filePath(QStringLiteral("x")).chopped(1);
    for (ListedItem& item : listFolder(folder, held)) {
        const QString filePath = prefix + item.name;
        entries.append({std::move(item.name), filePath, item.link, item.folder});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// The seal in two steps. The walk lists the folders in name order on the
// calling thread and decides only the folders (a nested bundle, an omitted
// folder); every other item becomes a candidate in walk order, decided (the
// rule of highest weight, a link's target, nested code's record, a file's
// hashes) on other threads from the moment the walk meets it, each into its
// own slot. The seal is then built from the slots in walk order, so it
// neither depends on how many threads decided them nor on which finished
// first.
class Walk {
    struct Candidate;

public:
    Walk(const BundleLayout& layout, CodeResources& seal)
        : m_layout(layout), m_seal(seal), m_deciding([this](Candidate& candidate) {
              decide(candidate);
              // Its full path, its folder and its name there are needed no more: let go
              // here, on the worker, rather than with ten thousand others
              // after the walk, and no room is kept for them.
              candidate.source.reset();
              m_decided.fetch_add(1, std::memory_order_release);
          })
    {
    }

    void folder(const QString& absolute, const QString& relative)
    {
        int fd = -1;
        QList<Entry> entries = entriesOf(absolute, fd);
        // Folders whose files wait to be read stay open up to a bound, well
        // below any limit of descriptors; beyond it, files are opened by path.
        constexpr int kMostHeld = 256;
        std::shared_ptr<const HeldFolder> held;
        if (fd >= 0 && m_held.load() < kMostHeld)
            held = std::make_shared<const HeldFolder>(fd, m_held);
        else if (fd >= 0)
            ::close(fd);
        for (Entry& entry : entries) {
            QString path = relative.isEmpty() ? entry.name : relative + QLatin1Char('/') + entry.name;
            if (excluded(path))
                continue;
            if (entry.folder) {
                const CodeResourceRule* rule = CodeResources::matchingRule(m_seal.rules2, path);
                if (rule && rule->nested && CodeOnDisk::nestedCode(entry.filePath) == NestedCode::Bundle) {
                    handOver(m_candidates.add(std::move(entry.filePath), std::move(path), Candidate::Kind::NestedBundle));
                    continue;
                }
                if (rule && rule->omit)
                    continue;
                folder(entry.filePath, path);
                continue;
            }
            Candidate& candidate = m_candidates.add(std::move(entry.filePath), std::move(path),
                                                    entry.link ? Candidate::Kind::Link : Candidate::Kind::File);
            if (!entry.link && held) {
                candidate.source->folder = held;
                candidate.source->name = QFile::encodeName(entry.name);
            }
            handOver(candidate);
        }
    }

    // Hands a candidate to the deciding. A walk lists far faster than files
    // are hashed, and every candidate waiting holds its source (a full path,
    // a name): past a bound the walk decides beside the workers until it is
    // back within it, so what waits stays the same whatever the bundle's size.
    void handOver(Candidate& candidate)
    {
        m_deciding.add(candidate);
        constexpr std::size_t kMostWaiting = 1024;
        while (m_candidates.size() - m_decided.load(std::memory_order_acquire) > kMostWaiting && m_deciding.workOne()) {
        }
    }

    // Decides every candidate and gives the sealed ones in the keys' order;
    // the first problem in walk order fails the seal.
    Expected<std::vector<Candidate*>, SealFailure> finish()
    {
        m_deciding.finish();
        std::vector<Candidate*> sealed;
        sealed.reserve(m_candidates.size());
        for (Candidates::Chunk& chunk : m_candidates.chunks)
            for (Candidate& candidate : chunk.items) {
                if (candidate.failure)
                    return Unexpected(std::move(*candidate.failure));
                if (candidate.isSealed())
                    sealed.push_back(&candidate);
            }
        // The walk's order is not always the keys' order ("a/b" comes before "a-b").
        // For a big bundle this is the one stretch of the seal on a single
        // thread, so its halves are sorted side by side and merged; every
        // path is a key once, so the order is the same however it was reached.
        const auto byPath = [this](const Candidate* a, const Candidate* b) { return m_candidates.key(*a) < m_candidates.key(*b); };
        // Mostly it is already (no name beside a folder sorts before "/"
        // where it begins with the folder's name): checking that costs a
        // small part of sorting.
        if (std::is_sorted(sealed.begin(), sealed.end(), byPath)) {
            // In order as walked.
        } else if (sealed.size() < kSplitFrom) {
            std::sort(sealed.begin(), sealed.end(), byPath);
        } else {
            const auto middle = sealed.begin() + std::ptrdiff_t(sealed.size() / 2);
            forEachAtOnce(2, [&](qsizetype half) {
                if (half == 0)
                    std::sort(sealed.begin(), middle, byPath);
                else
                    std::sort(middle, sealed.end(), byPath);
            });
            std::inplace_merge(sealed.begin(), middle, sealed.end(), byPath);
        }
        return sealed;
    }

    // The sealed candidates, sorted, into the seal's maps: each entry goes
    // in at a map's end, without a search, the two maps filled side by side.
    void fill(const std::vector<Candidate*>& sealed)
    {
        const auto fill = [&](qsizetype map) {
            for (const Candidate* candidate : sealed) {
                if (map == 0)
                    m_seal.files2.insert(m_seal.files2.cend(), m_candidates.key(*candidate).toString(), candidate->entry());
                else if (candidate->sealed1)
                    m_seal.files.insert(m_seal.files.cend(), m_candidates.key(*candidate).toString(), candidate->entry1());
            }
        };
        if (sealed.size() < kSplitFrom) {
            fill(0);
            fill(1);
        } else {
            forEachAtOnce(2, fill);
        }
    }

    // The seal's text straight from the sorted candidates, the same bytes as
    // the seal's maps make: a big bundle's maps would take as much memory
    // again as its candidates. Nothing when the text is not written straight.
    std::optional<QByteArray> text(const std::vector<Candidate*>& sealed) const
    {
        std::vector<const Candidate*> sealed1 = version1(sealed);
        return detail::writePlainSeal(m_seal.rules, m_seal.rules2, m_seal.hasFiles2, list1(sealed1), list2(sealed));
    }

    // The same text given to `sink` a piece at a time, each candidate let go
    // once the version-2 list, the last to read it, is written: neither the
    // whole text nor, at its end, the candidates are held. False, with every
    // candidate still there, when the text is not written straight.
    bool write(const std::vector<Candidate*>& sealed, const detail::SealSink& sink)
    {
        std::vector<const Candidate*> sealed1 = version1(sealed);
        m_candidates.countSealed(sealed);
        detail::SealList files2 = list2(sealed);
        files2.written = [&](qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i)
                m_candidates.release(*sealed[size_t(i)]);
        };
        return detail::writePlainSeal(m_seal.rules, m_seal.rules2, m_seal.hasFiles2, list1(sealed1), files2, sink);
    }

private:
    struct Candidate {
        enum class Kind { File, Link, NestedBundle };
        Candidate(QString filePath, QString path, Kind kind, std::uint32_t chunk, std::uint32_t keyAt)
            : source(new Source{std::move(filePath), std::move(path), {}, {}}),
              keyAt(keyAt), keyLength(std::uint32_t(source->path.size())), chunk(chunk), kind(kind)
        {
        }
        // Where it is read from, until it is decided: a candidate of every
        // file of a big bundle lives until the seal is written.
        struct Source {
            QString filePath;
            QString path;                               // the key, for deciding on other threads
            std::shared_ptr<const HeldFolder> folder;   // a file's folder, when held
            QByteArray name;                            // the file's name there
        };
        std::unique_ptr<Source> source;
        // The relative path, the seal's key, among its chunk's keys: a string
        // of its own for every file of a big bundle would take twice the room.
        std::uint32_t keyAt = 0;
        std::uint32_t keyLength = 0;
        std::uint32_t chunk = 0;   // where it is kept among the candidates
        Kind kind = Kind::File;
        // What deciding it found: nothing sealed (omitted), an entry, a
        // failure. A file's entries are its hashes and whether they are
        // optional, kept inline: a candidate of every file of a big bundle
        // lives until the seal is built, and a whole entry for each list (or
        // a block for each hash) is several times their size. A link's or
        // nested code's entry is kept whole (`other`).
        bool sealed = false;
        bool sealed1 = false;                       // version 1
        bool optional = false;
        bool optional1 = false;
        std::array<char, 32> hash2{};               // SHA-256
        std::array<char, 20> hash1{};               // SHA-1
        std::unique_ptr<CodeResourceEntry> other;
        std::unique_ptr<SealFailure> failure;

        bool isSealed() const { return sealed; }
        void seal(CodeResourceEntry entry)
        {
            other = std::make_unique<CodeResourceEntry>(std::move(entry));
            sealed = true;
        }
        void fail(SealFailure problem) { failure = std::make_unique<SealFailure>(std::move(problem)); }
        // The entries of the two lists.
        CodeResourceEntry entry() const
        {
            if (other)
                return *other;
            CodeResourceEntry entry;
            entry.hash2 = QByteArray(hash2.data(), qsizetype(hash2.size()));
            entry.optional = optional;
            return entry;
        }
        CodeResourceEntry entry1() const
        {
            CodeResourceEntry entry;
            entry.hash = QByteArray(hash1.data(), qsizetype(hash1.size()));
            entry.optional = optional1;
            return entry;
        }
    };

    static constexpr std::size_t kSplitFrom = 512;

    // The sealed candidates of the version-1 list, in the keys' order.
    static std::vector<const Candidate*> version1(const std::vector<Candidate*>& sealed)
    {
        std::vector<const Candidate*> sealed1;
        for (const Candidate* candidate : sealed)
            if (candidate->sealed1)
                sealed1.push_back(candidate);
        return sealed1;
    }

    // The two lists as the writer reads them.
    detail::SealList list1(const std::vector<const Candidate*>& sealed1) const
    {
        return {qsizetype(sealed1.size()), [this, &sealed1](qsizetype i, CodeResourceEntry& scratch) -> detail::SealList::Item {
                    const Candidate& candidate = *sealed1[size_t(i)];
                    scratch = candidate.entry1();
                    return {m_candidates.key(candidate), scratch};
                }, {}};
    }
    detail::SealList list2(const std::vector<Candidate*>& sealed) const
    {
        return {qsizetype(sealed.size()), [this, &sealed](qsizetype i, CodeResourceEntry& scratch) -> detail::SealList::Item {
                    const Candidate& candidate = *sealed[size_t(i)];
                    if (candidate.other)
                        return {m_candidates.key(candidate), *candidate.other};
                    scratch = candidate.entry();
                    return {m_candidates.key(candidate), scratch};
                }, {}};
    }

    bool excluded(const QString& path) const
    {
        return path == QStringLiteral("_CodeSignature") || path == QStringLiteral("CodeResources")
               || path == QStringLiteral("_MASReceipt") || path == m_layout.executableRelativePath();
    }

    // Each candidate writes its own slot only; the rules are read by all.
    void decide(Candidate& candidate) const
    {
        if (candidate.kind == Candidate::Kind::NestedBundle)
            return readNested(candidate);
        const CodeResourceRule* rule = CodeResources::matchingRule(m_seal.rules2, candidate.source->path);
        if (!rule || rule->omit)
            return;
        if (candidate.kind == Candidate::Kind::Link) {
            CodeResourceEntry link;
            link.symlink = linkTarget(candidate.source->filePath);
            candidate.seal(std::move(link));
            return;
        }
        // Files directly in the sealed folder are resources whatever the rule.
        if (rule->nested && candidate.source->path.contains(QLatin1Char('/'))) {
            if (CodeOnDisk::nestedCode(candidate.source->filePath) == NestedCode::File)
                return readNested(candidate);
            candidate.fail(SealFailure{QLatin1String(kNotSigned), candidate.source->filePath});
            return;
        }
        const CodeResourceRule* rule1 = CodeResources::matchingRule(m_seal.rules, candidate.source->path);
        const bool version1 = rule1 && !rule1->omit;
        const FileDigest digest = digestFile(FileDigestRequest{candidate.source->filePath, version1, true,
                                                               candidate.source->folder ? candidate.source->folder->fd() : -1,
                                                               candidate.source->name});
        if (!digest.read) {
            candidate.fail(SealFailure{digest.error, candidate.source->filePath});
            return;
        }
        std::copy_n(digest.sha256.cbegin(), std::min(digest.sha256.size(), qsizetype(candidate.hash2.size())), candidate.hash2.begin());
        candidate.optional = rule->optional;
        candidate.sealed = true;
        if (version1) {
            std::copy_n(digest.sha1.cbegin(), std::min(digest.sha1.size(), qsizetype(candidate.hash1.size())), candidate.hash1.begin());
            candidate.optional1 = rule1->optional;
            candidate.sealed1 = true;
        }
    }

    static void readNested(Candidate& item)
    {
        auto code = SignedItem::read(item.source->filePath);
        if (!code || !code->isSigned() || (code->kind == SignedItem::Kind::Bundle && (!code->hasSeal || code->isLinkerSigned()))) {
            item.fail(SealFailure{QLatin1String(kNotSigned), item.source->filePath});
            return;
        }
        if (!code->verifyBlobs()) {
            item.fail(SealFailure{QLatin1String(kModified), item.source->filePath});
            return;
        }
        CodeResourceEntry entry;
        entry.cdhash = code->cdhash();
        entry.requirement = code->designatedRequirementText();
        item.seal(std::move(entry));
    }

    const BundleLayout& m_layout;
    CodeResources& m_seal;
    std::atomic<int> m_held{0};           // folders open; outlives the candidates that hold them
    std::atomic<std::size_t> m_decided{0};   // candidates whose deciding has ended
    // The candidates in walk order, in chunks that never move: a deque
    // would take a block of its own for each (a candidate is big), and
    // freeing ten thousand blocks after the seal is a stretch on one thread.
    // A chunk keeps its candidates' keys one after another beside them,
    // written by the walk only and read once the walk is over.
    struct Candidates {
        // A nested bundle's walk meets a few items: its first chunk is small.
        static constexpr std::size_t kFirstChunk = 16;
        static constexpr std::size_t kChunk = 256;
        struct Chunk {
            std::vector<Candidate> items;
            std::vector<char16_t> keys;
        };
        std::vector<Chunk> chunks;
        std::size_t count = 0;
        // For each chunk, its sealed candidates not yet let go.
        std::unique_ptr<std::atomic<std::uint32_t>[]> left;
        std::size_t size() const { return count; }
        Candidate& add(QString filePath, QString path, Candidate::Kind kind)
        {
            if (chunks.empty() || chunks.back().items.size() == chunks.back().items.capacity()) {
                const std::size_t room = chunks.empty() ? kFirstChunk : kChunk;
                if (!chunks.empty())
                    chunks.back().keys.shrink_to_fit();
                chunks.emplace_back();
                chunks.back().items.reserve(room);
            }
            Chunk& chunk = chunks.back();
            const auto keyAt = std::uint32_t(chunk.keys.size());
            chunk.keys.insert(chunk.keys.end(), path.utf16(), path.utf16() + path.size());
            ++count;
            return chunk.items.emplace_back(std::move(filePath), std::move(path), kind, std::uint32_t(chunks.size() - 1), keyAt);
        }
        QStringView key(const Candidate& candidate) const
        {
            return QStringView(chunks[candidate.chunk].keys.data() + candidate.keyAt, qsizetype(candidate.keyLength));
        }
        void countSealed(const std::vector<Candidate*>& sealed)
        {
            left = std::make_unique<std::atomic<std::uint32_t>[]>(chunks.size());
            for (const Candidate* candidate : sealed)
                ++left[candidate->chunk];
        }
        // A sealed candidate read for the last time: its entry goes at once,
        // and its chunk, keys and all, with the last of the chunk's sealed
        // candidates (the others, not sealed, are read no more after the
        // walk). Any thread; no two let the same candidate go.
        void release(Candidate& candidate)
        {
            candidate.other.reset();
            const std::uint32_t chunk = candidate.chunk;
            if (left[chunk].fetch_sub(1) == 1)
                chunks[chunk] = Chunk();
        }
    };
    Candidates m_candidates;   // grows at its end only
    AtOnceQueue<Candidate> m_deciding;    // ends before the candidates do
};

// The bundle walked and its items decided; `take` makes the result from the
// walk, the seal's rules and the sealed items in the keys' order.
template <typename Result, typename Take>
Expected<Result, SealFailure> walkedSeal(const BundleLayout& layout, Take take)
{
    CodeResources seal = CodeResources::withDefaultRules(true);
    Walk walk(layout, seal);
    walk.folder(layout.base, QString());
    auto sealed = walk.finish();
    if (!sealed)
        return Unexpected(sealed.error());
    if constexpr (std::is_void_v<Result>) {
        take(walk, seal, *sealed);
        return {};
    } else {
        return take(walk, seal, *sealed);
    }
}

} // namespace

Expected<CodeResources, SealFailure> BundleSealer::seal(const BundleLayout& layout)
{
    return walkedSeal<CodeResources>(layout, [](Walk& walk, CodeResources& seal, const auto& sealed) {
        walk.fill(sealed);
        return std::move(seal);
    });
}

Expected<void, SealFailure> BundleSealer::writeSealText(const BundleLayout& layout, const TextSink& sink)
{
    return walkedSeal<void>(layout, [&](Walk& walk, CodeResources& seal, const auto& sealed) {
        if (walk.write(sealed, sink))
            return;
        walk.fill(sealed);
        sink(seal.serializedByObjects());
    });
}

Expected<QByteArray, SealFailure> BundleSealer::sealText(const BundleLayout& layout)
{
    return walkedSeal<QByteArray>(layout, [](Walk& walk, CodeResources& seal, const auto& sealed) {
        if (std::optional<QByteArray> text = walk.text(sealed))
            return std::move(*text);
        walk.fill(sealed);
        return seal.serializedByObjects();
    });
}

} // namespace kx::codesign
