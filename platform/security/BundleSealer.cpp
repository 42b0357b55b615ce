#include "platform/security/BundleSealer.h"

#include "platform/core/AtOnce.h"
#include "platform/security/CodeOnDisk.h"
#include "platform/security/FileDigests.h"
#include "platform/security/FolderListing.h"
#include "platform/security/SignedItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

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
// QDir's name order has them.
QList<Entry> entriesOf(const QString& folder)
{
    QList<Entry> entries;
    const QString prefix = QDir(folder).filePath(QStringLiteral("x")).chopped(1);
    for (ListedItem& item : listFolder(folder)) {
        const QString filePath = prefix + item.name;
        entries.append({std::move(item.name), filePath, item.link, item.folder});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

class Walk {
public:
    Walk(const BundleLayout& layout, CodeResources& seal) : m_layout(layout), m_seal(seal) {}

    Expected<void, SealFailure> folder(const QString& absolute, const QString& relative)
    {
        for (const Entry& entry : entriesOf(absolute)) {
            const QString path = relative.isEmpty() ? entry.name : relative + QLatin1Char('/') + entry.name;
            auto done = item(entry, path);
            if (!done)
                return done;
        }
        return {};
    }

private:
    bool excluded(const QString& path) const
    {
        return path == QStringLiteral("_CodeSignature") || path == QStringLiteral("CodeResources")
               || path == QStringLiteral("_MASReceipt") || path == m_layout.executableRelativePath();
    }

    Expected<void, SealFailure> item(const Entry& entry, const QString& path)
    {
        if (excluded(path))
            return {};
        const CodeResourceRule* rule = CodeResources::matchingRule(m_seal.rules2, path);
        const bool isLink = entry.link;
        if (entry.folder) {
            if (rule && rule->nested && CodeOnDisk::nestedCode(entry.filePath) == NestedCode::Bundle)
                return nested(entry.filePath, path);
            if (rule && rule->omit)
                return {};
            return folder(entry.filePath, path);
        }
        if (!rule || rule->omit)
            return {};
        if (isLink) {
            CodeResourceEntry link;
            link.symlink = linkTarget(entry.filePath);
            m_seal.files2.insert(path, link);
            return {};
        }
        // Files directly in the sealed folder are resources whatever the rule.
        if (rule->nested && path.contains(QLatin1Char('/'))) {
            if (CodeOnDisk::nestedCode(entry.filePath) == NestedCode::File)
                return nested(entry.filePath, path);
            return Unexpected(SealFailure{QLatin1String(kNotSigned), entry.filePath});
        }
        // Hashed from now on, several files at once; sealed after the walk (see finish()).
        const CodeResourceRule* rule1 = CodeResources::matchingRule(m_seal.rules, path);
        const bool version1 = rule1 && !rule1->omit;
        m_requests.append(FileDigestRequest{entry.filePath, version1, true});
        m_digests.add(m_requests.last());
        m_pending.append(PendingFile{path, rule->optional, version1 && rule1->optional});
        return {};
    }

    // Nested code is read after the walk, several items at once (see finish()).
    Expected<void, SealFailure> nested(const QString& absolute, const QString& path)
    {
        m_nested.append(Nested{absolute, path, m_requests.size(), {}, {}});
        return {};
    }

    struct Nested {
        QString absolute;
        QString path;
        qsizetype before = 0;   // the files the walk had met before it
        std::optional<SealFailure> failure;
        CodeResourceEntry entry;
    };

    static void readNested(Nested& item)
    {
        auto code = SignedItem::read(item.absolute);
        if (!code || !code->isSigned() || (code->kind == SignedItem::Kind::Bundle && (!code->hasSeal || code->isLinkerSigned()))) {
            item.failure = SealFailure{QLatin1String(kNotSigned), item.absolute};
            return;
        }
        if (!code->verifyBlobs()) {
            item.failure = SealFailure{QLatin1String(kModified), item.absolute};
            return;
        }
        item.entry.cdhash = code->cdhash();
        item.entry.requirement = code->designatedRequirementText();
    }

public:
    // Seals the files and nested code the walk met (the files are hashed
    // since the walk met them). A file that cannot be
    // read or nested code that is not sound fails the seal as the first
    // problem when the walk met it first.
    Expected<void, SealFailure> finish()
    {
        forEachAtOnce(m_nested.size(), [this](qsizetype i) { readNested(m_nested[i]); });
        const QList<FileDigest> digests = m_digests.results();
        qsizetype nestedAt = 0;
        for (qsizetype i = 0; i <= digests.size(); ++i) {
            for (; nestedAt < m_nested.size() && m_nested[nestedAt].before == i; ++nestedAt) {
                const Nested& nested = m_nested[nestedAt];
                if (nested.failure)
                    return Unexpected(*nested.failure);
                m_seal.files2.insert(nested.path, nested.entry);
            }
            if (i == digests.size())
                break;
            const FileDigest& digest = digests[i];
            if (!digest.read)
                return Unexpected(SealFailure{digest.error, m_requests[i].path});
            const PendingFile& file = m_pending[i];
            CodeResourceEntry sealed;
            sealed.hash2 = digest.sha256;
            sealed.optional = file.optional;
            m_seal.files2.insert(file.path, sealed);
            if (m_requests[i].sha1) {
                CodeResourceEntry old;
                old.hash = digest.sha1;
                old.optional = file.optional1;
                m_seal.files.insert(file.path, old);
            }
        }
        return {};
    }

private:
    struct PendingFile {
        QString path;          // relative, the seal's key
        bool optional = false;
        bool optional1 = false;
    };

    const BundleLayout& m_layout;
    CodeResources& m_seal;
    QList<FileDigestRequest> m_requests;
    FileDigestQueue m_digests;      // hashing them since the walk met them
    QList<PendingFile> m_pending;   // one per request
    QList<Nested> m_nested;         // in walk order
};

} // namespace

Expected<CodeResources, SealFailure> BundleSealer::seal(const BundleLayout& layout)
{
    CodeResources seal = CodeResources::withDefaultRules(true);
    Walk walk(layout, seal);
    auto walked = walk.folder(layout.base, QString());
    auto hashed = walk.finish();
    if (!hashed)
        return Unexpected(hashed.error());
    if (!walked)
        return Unexpected(walked.error());
    return seal;
}

} // namespace kx::codesign
