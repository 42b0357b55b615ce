/*
 * Runs a notary service kept in one private folder: accounts, settings and submission records live
 * in a single JSON state file, while each submission's archive, log and code hashes have a
 * sub-folder of their own and tickets sit together in another. A submission is stored, judged and
 * then recorded; later queries count polls, tell the verdict once enough have been made, and sign
 * the tickets the first time acceptance is told. Ticket lookups then serve those files by hash.
 * Every change to the state takes the lock, loads the whole state, alters it and saves it whole,
 * while plain reads take no lock and rely on the state being replaced by a rename. The lock does
 * not nest, so nothing that takes it may be called while it is held.
 */
#include "platform/tools/notary/NotaryService.h"

#include "platform/security/Identity.h"
#include "platform/security/Keychain.h"
#include "platform/security/NotarizationTicket.h"
#include "platform/security/SecurityStatus.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/WriteFully.h"
#include "platform/system/StandardFolders.h"
#include "platform/tools/archive/ProductArchiveReader.h"
#include "platform/tools/archive/Xar.h"
#include "platform/tools/common/HostRoot.h"
#include "platform/tools/common/BelievedTexts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QXmlStreamReader>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::notary {

namespace {

namespace believed = kx::tools::believed;

// Stored with each account, and access() digests with the stored count, so a change here affects
// accounts added or renewed afterwards and leaves older ones usable.
constexpr int kIterations = 600000;   // OWASP's figure for PBKDF2-HMAC-SHA256
// In bytes, drawn at random by each addAccount() call, so equal passwords do not give equal
// digests.
constexpr int kSaltSize = 16;
// The length of a SHA-256 output. access() refuses a stored digest of another length, so changing
// this would lock out the accounts already recorded.
constexpr int kDigestSize = 32;

// Gives an empty array when OpenSSL reports failure, so callers must check the size before they
// use the digest.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray digest(kDigestSize, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kDigestSize,
                          reinterpret_cast<unsigned char*>(digest.data())) != 1)
        return {};
    return digest;
}

// The text is stored in state.json as well as shown, and submissionFrom() compares against
// "Accepted": another spelling here would make recorded acceptances read back as Invalid.
QString verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Accepted: return QStringLiteral("Accepted");
    case Verdict::Invalid: return QStringLiteral("Invalid");
    case Verdict::InProgress: break;
    }
    return QStringLiteral("In Progress");
}

// The stored form of a submission; its keys must stay those submissionFrom() reads. "judged" holds
// the real verdict from the start, even while query() still tells In Progress.
QJsonObject submissionJson(const Submission& submission)
{
    return QJsonObject{
        {QStringLiteral("id"), submission.id},
        {QStringLiteral("name"), submission.name},
        {QStringLiteral("sha256"), submission.sha256},
        {QStringLiteral("appleId"), submission.appleId},
        {QStringLiteral("teamId"), submission.teamId},
        {QStringLiteral("created"), submission.created.toString(Qt::ISODateWithMs)},
        {QStringLiteral("judged"), verdictName(submission.judged)},
        {QStringLiteral("polls"), submission.polls},
        {QStringLiteral("ticketsIssued"), submission.ticketsIssued},
    };
}

// A key missing from the record leaves an empty text, zero or false, so a record lacking "polls"
// counts as never queried.
Submission submissionFrom(const QJsonObject& json)
{
    Submission submission;
    submission.id = json.value(QStringLiteral("id")).toString();
    submission.name = json.value(QStringLiteral("name")).toString();
    submission.sha256 = json.value(QStringLiteral("sha256")).toString();
    submission.appleId = json.value(QStringLiteral("appleId")).toString();
    submission.teamId = json.value(QStringLiteral("teamId")).toString();
    submission.created = QDateTime::fromString(json.value(QStringLiteral("created")).toString(), Qt::ISODateWithMs);
    // Whatever is not exactly "Accepted" becomes Invalid, so a damaged or missing verdict cannot
    // turn into an acceptance.
    submission.judged = json.value(QStringLiteral("judged")).toString() == QStringLiteral("Accepted") ? Verdict::Accepted
                                                                                                      : Verdict::Invalid;
    submission.polls = json.value(QStringLiteral("polls")).toInt();
    submission.ticketsIssued = json.value(QStringLiteral("ticketsIssued")).toBool();
    return submission;
}

// Follows links, unlike readAt(): it serves packages the caller names, not the service's own
// files. An unreadable file and an empty one both give an empty array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The service's folder holds the user's unreleased builds and their
// accounts: it is held as the user's state places are. Reached without a
// link at its name, it must be this user's own and closed to others' writes
// (one the service makes is 0700); each sub-folder and file beneath it is
// reached by descriptor, never through a link.
Expected<FileDescriptor> openServiceFolder(const QString& path, bool make)
{
    const QFileInfo info(path);
    const QString above = info.absolutePath();
    // Makes the folders above only; the service's own folder is made below with its private mode.
    // A failure here shows when the parent is opened next.
    if (make && !QFileInfo::exists(above))
        QDir().mkpath(above);
    // Links in the path above are followed; the rule against links applies to the last name alone.
    // From here on that name is reached through this descriptor, so a rename higher up cannot lead
    // the later steps elsewhere.
    const FileDescriptor parent(::open(QFile::encodeName(above).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return unexpected(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray name = QFile::encodeName(info.fileName());
    // An existing item is no error here: it goes through the same checks below as a new folder,
    // and keeps its modes.
    if (make && ::mkdirat(parent.get(), name.constData(), 0700) != 0 && errno != EEXIST)
        return unexpected(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // O_NOFOLLOW makes the open fail on a link at the last name. Together with O_DIRECTORY the
    // error may be ELOOP or ENOTDIR, which is why both are looked into below.
    FileDescriptor folder(::openat(parent.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        if (errno == ELOOP || errno == ENOTDIR) {
            struct stat item {};
            // Only picks the wording, a link or something else that is no folder; the refusal
            // stands either way.
            if (::fstatat(parent.get(), name.constData(), &item, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(item.st_mode))
                return unexpected(QStringLiteral("%1: the notary service's folder is a link; it is not used").arg(path));
            return unexpected(QStringLiteral("%1: the notary service's folder is not a folder").arg(path));
        }
        return unexpected(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat status {};
    // Asks the open descriptor, not the name, so the folder that is checked is the very one
    // returned.
    if (::fstat(folder.get(), &status) != 0)
        return unexpected(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (status.st_uid != ::geteuid())
        return unexpected(QStringLiteral("%1: the notary service's folder is another user's; it is not used").arg(path));
    // The sticky bit is the exception, since in such a folder others cannot rename or remove what
    // is not theirs. Mode 0750 passes, 0770 is refused for the group's write bit, and 01777
    // passes.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
        return unexpected(QStringLiteral("%1: others may write in the notary service's folder; it is not used").arg(path));
    return folder;
}

// Why the item `name` of the held `folder` is not used, naming it by
// `shown`: a link, another user's, not what the service keeps there (a
// folder when `isFolder`, else a plain file of one name). Empty when it is
// fit or not there.
QString itemRefusal(int folder, const QString& name, const QString& shown, bool isFolder)
{
    // AT_SYMLINK_NOFOLLOW describes a link itself rather than its target; without it the link test
    // below could never hold.
    struct stat item {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? QString() : QStringLiteral("%1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(item.st_mode))
        return QStringLiteral("%1: is a link, not used").arg(shown);
    if (isFolder ? !S_ISDIR(item.st_mode) : !S_ISREG(item.st_mode))
        return QStringLiteral("%1: is not a %2, not used").arg(shown, isFolder ? QStringLiteral("folder") : QStringLiteral("plain file"));
    if (item.st_uid != ::geteuid())
        return QStringLiteral("%1: is another user's, not used").arg(shown);
    // A second hard link would let the file be reached and changed from outside this folder.
    // Folders are exempt because their link count commonly exceeds one through their own "." and
    // their sub-folders' "..".
    if (!isFolder && item.st_nlink != 1)
        return QStringLiteral("%1: has other names, not used").arg(shown);
    return {};
}

// The sub-folder `name` of the held `folder` (shown as `shown`), never
// through a link; made (0700) when missing and `make` holds.
Expected<FileDescriptor> openSubFolder(int folder, const QString& name, const QString& shown, bool make)
{
    const QByteArray encoded = QFile::encodeName(name);
    // EEXIST is accepted so that repeated calls, or two processes making the folder at once, both
    // go on to open it.
    if (make && ::mkdirat(folder, encoded.constData(), 0700) != 0 && errno != EEXIST)
        return unexpected(QStringLiteral("%1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    FileDescriptor sub(::openat(folder, encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub.valid()) {
        // Kept because the fstatat() in itemRefusal() may overwrite errno before the general
        // message below is built.
        const int error = errno;
        // Gives the more telling reason when there is one. For a folder that simply is not there
        // itemRefusal() returns nothing, and the saved error is reported instead.
        if (const QString refused = itemRefusal(folder, name, shown, true); !refused.isEmpty())
            return unexpected(refused);
        return unexpected(QStringLiteral("%1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat status {};
    if (::fstat(sub.get(), &status) != 0 || status.st_uid != ::geteuid())
        return unexpected(QStringLiteral("%1: is another user's, not used").arg(shown));
    return sub;
}

// `name` in the held `folder`, read without following a link; empty when
// it cannot be read.
QByteArray readAt(int folder, const QString& name)
{
    // O_NONBLOCK keeps the open from waiting for a writer should a FIFO stand at this name; the
    // S_ISREG test then turns it away.
    const FileDescriptor fd(::openat(folder, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    QFile file;
    // DontCloseHandle leaves the descriptor to `fd`, which owns it; otherwise it would be closed
    // twice.
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    return file.readAll();
}

// `bytes` as `name` in the held `folder`: a new file (made exclusively,
// never through a link) renamed over whatever stood there.
bool writeAt(int folder, const QString& name, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(name);
    // The temporary name lies in the same folder, so the rename stays within one file system, and
    // its UUID keeps writers running at once from meeting on one name under O_EXCL.
    const QByteArray fresh = target + ".new-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    const int fd = ::openat(folder, fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes are flushed before the rename; otherwise a crash could leave the final name on a
    // file whose contents never reached the disk.
    const bool written = kx::writeFully(fd, bytes) == 0 && ::fsync(fd) == 0;
    // A statement of its own, so the descriptor is closed even when writing failed, and an error
    // reported only at close still counts.
    const bool closed = ::close(fd) == 0;
    // Until the rename succeeds the old file is untouched, so a reader sees the old contents or
    // the new ones whole. On failure just the temporary file is removed.
    if (!written || !closed || ::renameat(folder, fresh.constData(), folder, target.constData()) != 0) {
        ::unlinkat(folder, fresh.constData(), 0);
        return false;
    }
    return true;
}

// `name` in the held folder `folder`, then its sub-folders `path` (made when
// `make`), as one descriptor.
Expected<FileDescriptor> openBeneath(const QString& folder, const QStringList& path, bool make)
{
    // Walks one name at a time: for "submissions" and an id it opens the service folder, then
    // submissions in it, then the id in that, each checked by openSubFolder().
    Expected<FileDescriptor> held = openServiceFolder(folder, make);
    QString shown = folder;
    for (const QString& part : path) {
        // The first failure ends the walk, and its error is what the caller gets; the text names
        // the path only as far as the walk came.
        if (!held)
            break;
        shown += QLatin1Char('/') + part;
        // The parent's descriptor is read before `held` is replaced, so the parent stays open
        // while its sub-folder is being opened.
        held = openSubFolder(held->get(), part, shown, make);
    }
    return held;
}

// Lets Qt do the JSON escaping: the text is wrapped in an array, since a document holds an array
// or object at its top, and the brackets are cut off. The text a"b becomes ["a\"b"] and then
// "a\"b", quotes included.
QString quoted(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// `read` is true only when an identifier was found. `signerName` may be filled while it is false,
// so callers check `read` first.
struct PackageFacts {
    QString identifier;
    QString build;
    QString signerName;
    bool read = false;
};

// The bytes pass through withoutTicket() before they are parsed as a xar archive. A failure at any
// step returns what was gathered so far with `read` still false.
PackageFacts packageFacts(const QString& path)
{
    PackageFacts facts;
    const QByteArray bytes = readFile(path);
    auto xar = archive::XarArchive::read(codesign::NotarizationTicket::withoutTicket(bytes));
    if (!xar)
        return facts;
    // The first certificate in the archive is taken as the signer's; without one the name stays
    // empty and matches none of the prefixes validateForAppStore() accepts.
    if (!xar->certificates().isEmpty())
        if (auto leaf = security::Certificate::fromData(xar->certificates().first()))
            facts.signerName = leaf->subjectSummary();
    for (const archive::XarEntry& entry : xar->entries()) {
        // Matches the PackageInfo of a component, such as "app.pkg/PackageInfo". The loop ends
        // after the first match, so in a package of several components the later ones have no say.
        if (!entry.path.endsWith(QStringLiteral(".pkg/PackageInfo")))
            continue;
        // The size limit goes with the request, so an overlarge PackageInfo is not expanded in
        // full.
        auto info = xar->data(entry, archive::kMostPackageXmlBytes);
        if (!info)
            return facts;
        QXmlStreamReader xml(*info);
        while (xml.readNextStartElement() || !xml.atEnd()) {
            if (xml.isStartElement() && xml.name() == QStringLiteral("pkg-info"))
                facts.identifier = xml.attributes().value(QStringLiteral("identifier")).toString();
            // The first bundle with a version settles the build; bundles listed after it do not
            // replace it.
            if (xml.isStartElement() && xml.name() == QStringLiteral("bundle") && facts.build.isEmpty())
                facts.build = xml.attributes().value(QStringLiteral("CFBundleVersion")).toString();
            if (xml.hasError())
                break;
            xml.readNext();
        }
        facts.read = !facts.identifier.isEmpty();
        break;
    }
    return facts;
}

// What tickets are signed with: the authority's notary identity and the
// certificates between it and a root.
struct TicketSigner {
    // Signs the tickets; never null in a signer that ticketSigner() returns.
    security::Identity identity;
    // Excludes the signing certificate itself and self-issued ones.
    QList<security::Certificate> issuers;
};

// The first identity of the notary authority whose certificate is for
// notarization; the reason, naming the folder, when it holds none.
Expected<TicketSigner> ticketSigner()
{
    // Without an emulated root the default authority would be a key found in
    // this machine's own /System: tickets are never signed with that.
    if (qEnvironmentVariable("KX_NOTARY_AUTHORITY").isEmpty()
        && kx::tools::emulatedRootIsHostRoot())
        return unexpected(QStringLiteral("The notary service cannot issue tickets: no emulated Mac is set (KX_ROOT "
                                         "names no folder other than this machine's own root, whose keys are never "
                                         "used). Set KX_ROOT, or KX_NOTARY_AUTHORITY to the notary authority's "
                                         "keychain folder."));
    // The same variable is read there as in the check above, and both take an empty value as
    // unset, so the default folder is used only once the emulated root has been checked.
    const QString folder = NotaryService::notaryAuthorityFolder();
    QList<security::Identity> identities;
    security::Keychain(folder).identities(identities);
    TicketSigner signer;
    // The keychain may hold other identities; the extended key usage picks the right one, and the
    // first match wins. With no match `signer.identity` stays null, which the test below reports.
    for (const security::Identity& identity : identities)
        if (identity.certificate().hasExtendedKeyUsage(codesign::kNotaryKeyUsageOid)) {
            signer.identity = identity;
            break;
        }
    if (signer.identity.isNull())
        return unexpected(QStringLiteral("The notary service cannot issue tickets: no notary identity in %1.").arg(folder));
    QList<security::Certificate> certificates;
    security::Keychain(folder).certificates(certificates);
    // The signing certificate already comes with the identity, and a self-issued root proves
    // nothing by being sent along: whoever checks the ticket must hold the root already.
    for (const security::Certificate& certificate : certificates)
        if (!certificate.isEqual(signer.identity.certificate()) && !certificate.isSelfIssued())
            signer.issuers.append(certificate);
    return signer;
}

} // namespace

// Holds flock(LOCK_EX) on the folder's lock file for its lifetime.
class NotaryService::Lock {
public:
    // Waits until no other holder is left. flock belongs to the open file, and each Lock opens the
    // file anew, so a second Lock on the same folder within one thread would wait for the first
    // forever. Do not call setSetting(), updateAccount() or another locking method while one is
    // alive.
    explicit Lock(const QString& folder)
    {
        // A folder the service makes is private; one that was named and
        // exists already keeps the modes its owner gave it, while it is
        // theirs and closed to others' writes.
        const Expected<FileDescriptor> held = openServiceFolder(folder, true);
        if (!held)
            return;
        // The file's contents are never used. It is left in place on release, since removing it
        // would let two holders lock different files under one name.
        m_fd = ::openat(held->get(), "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        // A signal may interrupt the wait; only then is it tried again.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    // Closing the descriptor is what releases the lock, so the lock ends with the enclosing scope,
    // also on an early return.
    ~Lock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    // Stays -1 when the folder or lock file could not be opened, so the destructor closes nothing.
    int m_fd = -1;
};

// An unknown or empty name gives None, the same as "none"; a caller that must tell them apart
// compares the text itself, as setSetting() does.
Fault faultFromName(const QString& name)
{
    if (name == QStringLiteral("connect-timeout"))
        return Fault::ConnectTimeout;
    if (name == QStringLiteral("agreement"))
        return Fault::Agreement;
    if (name == QStringLiteral("internal"))
        return Fault::Internal;
    if (name == QStringLiteral("record-not-found"))
        return Fault::RecordNotFound;
    return Fault::None;
}

// The names must match those in faultFromName(), so that a fault survives the way to text and
// back.
QString faultName(Fault fault)
{
    switch (fault) {
    case Fault::ConnectTimeout: return QStringLiteral("connect-timeout");
    case Fault::Agreement: return QStringLiteral("agreement");
    case Fault::Internal: return QStringLiteral("internal");
    case Fault::RecordNotFound: return QStringLiteral("record-not-found");
    case Fault::None: break;
    }
    return QStringLiteral("none");
}

// A variable set to an empty text counts as unset.
QString NotaryService::defaultFolder()
{
    const QString configured = qEnvironmentVariable("KX_NOTARY_SERVICE");
    return configured.isEmpty() ? system::folders::home() + QStringLiteral("/.kx-notary-service") : configured;
}

QString NotaryService::notaryAuthorityFolder()
{
    const QString configured = qEnvironmentVariable("KX_NOTARY_AUTHORITY");
    return configured.isEmpty()
        ? system::folders::systemRoot() + QStringLiteral("/System/Library/Keychains/NotaryAuthority.keychain")
        : configured;
}

// Touches no disk: the folder is made by the first call that takes the lock or writes.
NotaryService::NotaryService(QString folder) : m_folder(std::move(folder)) {}

// Returns the reason for a refusal, or an empty text when the folder is fit or has not been made
// yet.
QString NotaryService::folderRefusal() const
{
    // exists() follows links, so a link to nowhere looks missing. The separate isSymLink() test
    // sends it on to be refused instead of taken for a folder not made yet.
    if (!QFileInfo(m_folder).isSymLink() && !QFileInfo::exists(m_folder))
        return {};
    // Does not create anything, so asking for the refusal leaves the disk as it was.
    const Expected<FileDescriptor> folder = openServiceFolder(m_folder, false);
    if (!folder)
        return folder.error();
    // What it keeps in it is held the same way: a link or a stranger's item
    // at one of its names is said, never taken for a state not made yet.
    struct Kept {
        const char* name;
        bool isFolder;
    };
    // The names the service uses directly in its folder; a new one has to be added here to be
    // checked. Items inside submissions and tickets are checked when they are opened.
    constexpr Kept kept[] = {{"state.json", false}, {"lock", false}, {"submissions", true}, {"tickets", true}};
    for (const Kept& item : kept) {
        const QString name = QString::fromLatin1(item.name);
        if (QString refused = itemRefusal(folder->get(), name, m_folder + QLatin1Char('/') + name, item.isFolder);
            !refused.isEmpty())
            return refused;
    }
    return {};
}

QString NotaryService::verdictText(Verdict verdict)
{
    return verdictName(verdict);
}

// Takes no lock, so it may be called with or without one held. A missing or unreadable state gives
// an empty object, in which callers find no accounts, no submissions and default settings.
QJsonObject NotaryService::load() const
{
    const Expected<FileDescriptor> folder = openServiceFolder(m_folder, false);
    return folder ? QJsonDocument::fromJson(readAt(folder->get(), QStringLiteral("state.json"))).object() : QJsonObject();
}

// Replaces the whole state, so the caller must have held the lock since before its load();
// otherwise a change saved by another process in between would be lost.
bool NotaryService::save(const QJsonObject& state) const
{
    const Expected<FileDescriptor> folder = openServiceFolder(m_folder, true);
    return folder && writeAt(folder->get(), QStringLiteral("state.json"), QJsonDocument(state).toJson(QJsonDocument::Indented));
}

// The id becomes a folder name. submit() passes a UUID it has just made, and query() and
// developerLog() find the id in the state first, so a caller's text is not used as a path
// unchecked; a new caller should do the same.
Expected<FileDescriptor> NotaryService::submissionFolder(const QString& id, bool make) const
{
    return openBeneath(m_folder, {QStringLiteral("submissions"), id}, make);
}

// For an Apple ID already known this renews the team, salt and digest and keeps the identifiers,
// providers and builds recorded with it.
Expected<void> NotaryService::addAccount(const QString& appleId, const QString& teamId, const QByteArray& password)
{
    if (appleId.isEmpty() || password.isEmpty())
        return unexpected(QStringLiteral("an account needs an Apple ID and a password"));
    QByteArray salt(kSaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1)
        return unexpected(QStringLiteral("no random salt"));
    // Digested before the lock is taken: the many iterations are slow by design, and other
    // processes would have to wait for them.
    const QByteArray digest = pbkdf2(password, salt, kIterations);
    if (digest.isEmpty())
        return unexpected(QStringLiteral("the password cannot be digested"));
    Lock lock(m_folder);
    QJsonObject state = load();
    QJsonObject accounts = state.value(QStringLiteral("accounts")).toObject();
    QJsonObject account = accounts.value(appleId).toObject();
    account.insert(QStringLiteral("teamId"), teamId);
    account.insert(QStringLiteral("salt"), QString::fromLatin1(salt.toBase64()));
    account.insert(QStringLiteral("iterations"), kIterations);
    account.insert(QStringLiteral("pbkdf2-sha256"), QString::fromLatin1(digest.toBase64()));
    accounts.insert(appleId, account);
    state.insert(QStringLiteral("accounts"), accounts);
    if (!save(state))
        return unexpected(QStringLiteral("the service's state cannot be written"));
    return {};
}

// Fails for an unknown account instead of making one. `change` runs with the lock held, so it must
// not call a method that takes the lock.
Expected<void> NotaryService::updateAccount(const QString& appleId, const std::function<void(QJsonObject&)>& change)
{
    Lock lock(m_folder);
    QJsonObject state = load();
    QJsonObject accounts = state.value(QStringLiteral("accounts")).toObject();
    if (!accounts.contains(appleId))
        return unexpected(QStringLiteral("no account %1").arg(appleId));
    QJsonObject account = accounts.value(appleId).toObject();
    change(account);
    // The JSON objects here are copies, so a change reaches the state only when each level is
    // inserted back: the account into the accounts, then those into the state.
    accounts.insert(appleId, account);
    state.insert(QStringLiteral("accounts"), accounts);
    if (!save(state))
        return unexpected(QStringLiteral("the service's state cannot be written"));
    return {};
}

Expected<void> NotaryService::registerIdentifier(const QString& appleId, const QString& identifier)
{
    return updateAccount(appleId, [&identifier](QJsonObject& account) {
        QJsonArray identifiers = account.value(QStringLiteral("identifiers")).toArray();
        // Registering an identifier twice leaves one entry and still succeeds.
        if (!identifiers.contains(identifier))
            identifiers.append(identifier);
        account.insert(QStringLiteral("identifiers"), identifiers);
    });
}

// Values are checked here and stored as text, so settings() can convert them without checking
// again. An unknown key is refused before the lock is taken.
Expected<void> NotaryService::setSetting(const QString& key, const QString& value)
{
    if (key == QStringLiteral("in-progress-polls")) {
        bool number = false;
        // toInt() gives 0 for text that is no number, which would pass as a valid count here; the
        // flag tells "0" from "abc".
        const int polls = value.toInt(&number);
        if (!number || polls < 0)
            return unexpected(QStringLiteral("in-progress-polls takes a count of 0 or more"));
    } else if (key == QStringLiteral("history-page-size")) {
        bool number = false;
        const int size = value.toInt(&number);
        if (!number || size < 1)
            return unexpected(QStringLiteral("history-page-size takes a count of 1 or more"));
    } else if (key == QStringLiteral("fault")) {
        // "internal" passes as a known fault and "none" by the second test, while a misspelt name
        // also maps to None but fails that test and is refused.
        if (faultFromName(value) == Fault::None && value != QStringLiteral("none"))
            return unexpected(QStringLiteral("faults: none, connect-timeout, agreement, internal, record-not-found"));
    } else if (key != QStringLiteral("log-base-url")) {
        return unexpected(QStringLiteral("settings: in-progress-polls, history-page-size, log-base-url, fault"));
    }
    Lock lock(m_folder);
    QJsonObject state = load();
    QJsonObject settings = state.value(QStringLiteral("settings")).toObject();
    settings.insert(key, value);
    state.insert(QStringLiteral("settings"), settings);
    if (!save(state))
        return unexpected(QStringLiteral("the service's state cannot be written"));
    return {};
}

// Reads the state anew on each call, so a change made by another process shows at the next call.
// Counts that were never set keep the defaults in Settings.
Settings NotaryService::settings() const
{
    const QJsonObject json = load().value(QStringLiteral("settings")).toObject();
    Settings settings;
    // Stored as text by setSetting(), hence the way through toString(): toInt() on the JSON string
    // itself would give 0.
    if (json.contains(QStringLiteral("in-progress-polls")))
        settings.inProgressPolls = json.value(QStringLiteral("in-progress-polls")).toString().toInt();
    if (json.contains(QStringLiteral("history-page-size")))
        settings.historyPageSize = json.value(QStringLiteral("history-page-size")).toString().toInt();
    settings.logBaseUrl = json.value(QStringLiteral("log-base-url")).toString();
    settings.fault = faultFromName(json.value(QStringLiteral("fault")).toString());
    return settings;
}

QList<Submission> NotaryService::submissions() const
{
    QList<Submission> list;
    const QJsonObject all = load().value(QStringLiteral("submissions")).toObject();
    for (auto it = all.begin(); it != all.end(); ++it)
        list.append(submissionFrom(it.value().toObject()));
    // The JSON object yields its entries in the order of their ids, which are random, so they are
    // sorted by time, oldest first.
    std::sort(list.begin(), list.end(), [](const Submission& a, const Submission& b) { return a.created < b.created; });
    return list;
}

// `fault` has a meaning for the caller only with AccessResult::Fault; for the other results it is
// None. An unknown account, a wrong password and a wrong team all give the same answer.
AccessResult NotaryService::access(const QString& appleId, const QByteArray& password, const QString& teamId, Fault& fault) const
{
    fault = settings().fault;
    // A fault that is set wins over the credentials, which are then not looked at. RecordNotFound
    // passes because it concerns ticket lookups and is handled in ticket().
    if (fault != Fault::None && fault != Fault::RecordNotFound)
        return AccessResult::Fault;
    fault = Fault::None;
    const QJsonObject account = load().value(QStringLiteral("accounts")).toObject().value(appleId).toObject();
    const QByteArray salt = QByteArray::fromBase64(account.value(QStringLiteral("salt")).toString().toLatin1());
    const QByteArray stored = QByteArray::fromBase64(account.value(QStringLiteral("pbkdf2-sha256")).toString().toLatin1());
    const int iterations = account.value(QStringLiteral("iterations")).toInt();
    // An unknown Apple ID ends here, as its lookup gives an empty object. The size test also
    // protects the comparison below, which reads kDigestSize bytes from both sides.
    if (account.isEmpty() || stored.size() != kDigestSize || iterations <= 0)
        return AccessResult::BadCredentials;
    const QByteArray digest = pbkdf2(password, salt, iterations);
    // pbkdf2() gives an empty array on failure, so the size is tested before the memory is read.
    // CRYPTO_memcmp takes the same time wherever the digests differ.
    if (digest.size() != kDigestSize || CRYPTO_memcmp(digest.constData(), stored.constData(), kDigestSize) != 0)
        return AccessResult::BadCredentials;
    // An empty team means the caller named none, and the account's own is then not compared.
    if (!teamId.isEmpty() && account.value(QStringLiteral("teamId")).toString() != teamId)
        return AccessResult::BadCredentials;
    return AccessResult::Granted;
}

Expected<void> NotaryService::addProvider(const QString& appleId, const QString& longName, const QString& shortName)
{
    if (longName.isEmpty() || shortName.isEmpty() || shortName.contains(u' '))
        return unexpected(QStringLiteral("a provider needs a long name and a short name without blanks"));
    return updateAccount(appleId, [&longName, &shortName](QJsonObject& account) {
        QJsonArray providers = account.value(QStringLiteral("providers")).toArray();
        providers.append(QJsonObject{{QStringLiteral("long"), longName}, {QStringLiteral("short"), shortName}});
        account.insert(QStringLiteral("providers"), providers);
    });
}

// Falls back on the account's team when no provider was added: team "T1" gives one provider with
// "T1" as both its long and short name. With no team either, the list is empty.
QList<Provider> NotaryService::providersOf(const QString& appleId) const
{
    const QJsonObject account = load().value(QStringLiteral("accounts")).toObject().value(appleId).toObject();
    QList<Provider> providers;
    for (const QJsonValue& entry : account.value(QStringLiteral("providers")).toArray())
        providers.append({entry.toObject().value(QStringLiteral("long")).toString(),
                          entry.toObject().value(QStringLiteral("short")).toString()});
    const QString team = account.value(QStringLiteral("teamId")).toString();
    if (providers.isEmpty() && !team.isEmpty())
        providers.append({team, team});
    return providers;
}

// Nothing means the account is unknown; an empty text means it exists without a team.
std::optional<QString> NotaryService::teamOf(const QString& appleId) const
{
    const QJsonObject accounts = load().value(QStringLiteral("accounts")).toObject();
    if (!accounts.contains(appleId))
        return std::nullopt;
    return accounts.value(appleId).toObject().value(QStringLiteral("teamId")).toString();
}

// The state record is written last, after the archive, log and hashes, so an id that query() can
// find has its files in place. A failure on the way returns an error and leaves the id unrecorded.
Expected<Submission> NotaryService::submit(const QString& archivePath, const QString& appleId, const QString& teamId)
{
    // Read once: the bytes hashed are the bytes stored, and the stored copy,
    // in the service's own held folder, is what is judged, so an archive
    // changed while it is submitted cannot be judged as one and kept as another.
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly))
        return unexpected(QStringLiteral("%1: %2").arg(archivePath, archive.errorString()));
    const QByteArray bytes = archive.readAll();
    // readAll() returns what it got before an error, so without this test a cut-off archive would
    // be hashed and judged as if whole.
    if (archive.error() != QFileDevice::NoError)
        return unexpected(QStringLiteral("%1 cannot be read").arg(archivePath));
    archive.close();

    Submission submission;
    // Serves as both the name of the submission's folder and its key in the state.
    submission.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Only the last part of the path, so the copy lands directly in the submission's folder.
    submission.name = QFileInfo(archivePath).fileName();
    submission.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    submission.appleId = appleId;
    submission.teamId = teamId;
    submission.created = QDateTime::currentDateTimeUtc();
    const Expected<FileDescriptor> folder = submissionFolder(submission.id, true);
    if (!folder)
        return unexpected(QStringLiteral("the archive cannot be stored: %1").arg(folder.error()));
    if (!writeAt(folder->get(), submission.name, bytes))
        return unexpected(QStringLiteral("the archive cannot be stored"));
    const QString stored = m_folder + QStringLiteral("/submissions/") + submission.id + QLatin1Char('/') + submission.name;

    // Judging takes the time; the lock is held only to record the outcome.
    Judgement judgement;
    try {
        judgement = judgeArchive(stored, submission.name);
    } catch (const std::bad_alloc&) {
        // Memory ran out while judging: the archive is refused, its scratch
        // folder gone with the stack, and the submission still recorded.
        judgement = Judgement();
        judgement.issues.append({submission.name, QString::fromLatin1(believed::kIssueUnreadableArchive), {}});
    }
    // An archive the service could not ticket is never accepted: stapling
    // would find nothing, and the log says why.
    if (judgement.accepted())
        if (const Expected<TicketSigner> signer = ticketSigner(); !signer)
            judgement.issues.append({submission.name, signer.error(), {}});
    // Asked again rather than remembered, because the signer check above may have added an issue
    // since.
    submission.judged = judgement.accepted() ? Verdict::Accepted : Verdict::Invalid;

    QJsonArray tickets;
    // Only the hashes are kept for later: tickets are not signed here but by issueTickets(), when
    // query() first tells the acceptance.
    for (const TicketEntry& entry : judgement.tickets)
        tickets.append(entry.cdhash);
    if (!writeAt(folder->get(), QStringLiteral("log.json"), developerLogJson(submission, submission.judged, judgement))
        || !writeAt(folder->get(), QStringLiteral("cdhashes.json"), QJsonDocument(tickets).toJson(QJsonDocument::Compact)))
        return unexpected(QStringLiteral("the submission cannot be stored"));

    Lock lock(m_folder);
    // Loaded only once the lock is held, so submissions recorded by others while this one was
    // judged are kept.
    QJsonObject state = load();
    QJsonObject all = state.value(QStringLiteral("submissions")).toObject();
    all.insert(submission.id, submissionJson(submission));
    state.insert(QStringLiteral("submissions"), all);
    if (!save(state))
        return unexpected(QStringLiteral("the service's state cannot be written"));
    return submission;
}

// Each call counts as one poll. With in-progress-polls at 2, the first and second calls tell
// InProgress and the third tells the verdict, issuing the tickets if it is Accepted. An id
// belonging to another account is answered like an unknown one.
std::optional<Submission> NotaryService::query(const QString& id, const QString& appleId, Verdict& told)
{
    bool issue = false;
    Submission submission;
    {
        // The lock ends with this block. It must be gone before the second Lock below, which would
        // otherwise wait for this one forever, and signing should not hold others up.
        Lock lock(m_folder);
        QJsonObject state = load();
        QJsonObject all = state.value(QStringLiteral("submissions")).toObject();
        if (!all.contains(id))
            return std::nullopt;
        submission = submissionFrom(all.value(id).toObject());
        if (submission.appleId != appleId)
            return std::nullopt;
        // Counted before the comparison, so with a setting of 0 the first call already tells the
        // verdict, as 1 <= 0 is false.
        submission.polls += 1;
        // settings() loads the state itself but takes no lock, so it may be called here.
        told = submission.polls <= settings().inProgressPolls ? Verdict::InProgress : submission.judged;
        issue = told == Verdict::Accepted && !submission.ticketsIssued;
        all.insert(id, submissionJson(submission));
        state.insert(QStringLiteral("submissions"), all);
        save(state);
    }
    if (!issue)
        return submission;
    // Runs unlocked, so two queries at once may both issue; they write the same file names, and
    // the later ticket replaces the earlier one.
    const Expected<void> issued = issueTickets(id);
    Lock lock(m_folder);
    // Loaded again because others may have saved while the tickets were signed. Only single fields
    // of the record are changed, so polls counted meanwhile are kept.
    QJsonObject state = load();
    QJsonObject all = state.value(QStringLiteral("submissions")).toObject();
    QJsonObject record = all.value(id).toObject();
    if (issued) {
        record.insert(QStringLiteral("ticketsIssued"), true);
        submission.ticketsIssued = true;
    } else {
        // No ticket, no acceptance: the verdict becomes Invalid, with the
        // reason in the developer log.
        submission.judged = Verdict::Invalid;
        told = Verdict::Invalid;
        // Recorded, so later queries tell Invalid too and do not try to issue again.
        record.insert(QStringLiteral("judged"), verdictName(Verdict::Invalid));
        // A fresh judgement holding only this issue: the new log replaces the one from submit()
        // and gives the missing ticket as its one reason.
        Judgement judgement;
        judgement.issues.append({submission.name, issued.error(), {}});
        if (const Expected<FileDescriptor> folder = submissionFolder(id, false))
            writeAt(folder->get(), QStringLiteral("log.json"), developerLogJson(submission, Verdict::Invalid, judgement));
    }
    all.insert(id, record);
    state.insert(QStringLiteral("submissions"), all);
    save(state);
    return submission;
}

// Counts no poll and returns the recorded verdict even while query() would still tell InProgress;
// a caller showing it must compare the polls itself, as developerLog() does.
std::optional<Submission> NotaryService::submission(const QString& id, const QString& appleId) const
{
    const QJsonObject all = load().value(QStringLiteral("submissions")).toObject();
    if (!all.contains(id))
        return std::nullopt;
    Submission submission = submissionFrom(all.value(id).toObject());
    if (submission.appleId != appleId)
        return std::nullopt;
    return submission;
}

std::optional<QByteArray> NotaryService::developerLog(const QString& id, const QString& appleId) const
{
    const std::optional<Submission> found = submission(id, appleId);
    // The same comparison as in query(), so the log appears with the poll that first tells the
    // verdict. With a setting of 2, it can be had after the third poll.
    if (!found || found->polls <= settings().inProgressPolls)
        return std::nullopt;
    const Expected<FileDescriptor> folder = submissionFolder(id, false);
    // An empty array says the log is due but cannot be read; nothing at all says there is no such
    // submission or it is still in progress.
    return folder ? readAt(folder->get(), QStringLiteral("log.json")) : QByteArray();
}

// Looks up the signer again, since the authority may have changed after submit() checked it. Stops
// at the first failure, and tickets written before that stay.
Expected<void> NotaryService::issueTickets(const QString& id)
{
    const Expected<TicketSigner> signer = ticketSigner();
    if (!signer)
        return unexpected(signer.error());
    const Expected<FileDescriptor> submitted = submissionFolder(id, false);
    const QJsonArray hashes =
        QJsonDocument::fromJson(submitted ? readAt(submitted->get(), QStringLiteral("cdhashes.json")) : QByteArray()).array();
    const QString folder = m_folder + QStringLiteral("/tickets");
    const Expected<FileDescriptor> held = openBeneath(m_folder, {QStringLiteral("tickets")}, true);
    if (!held)
        return unexpected(QStringLiteral("The notary service cannot issue tickets: %1").arg(held.error()));
    // Taken once, so all tickets of a submission bear the same time of issue.
    const QDateTime issued = QDateTime::currentDateTimeUtc();
    for (const QJsonValue& value : hashes) {
        const QString hex = value.toString();
        const QByteArray hash = QByteArray::fromHex(hex.toLatin1());
        // A cdhash here is 20 bytes, which is the 40 hex digits ticket() looks up; an entry of
        // another length is passed over.
        if (hash.size() != 20)
            continue;
        auto ticket = codesign::NotarizationTicket::sign({hash}, issued, signer.value().identity, signer.value().issuers);
        if (!ticket)
            return unexpected(QStringLiteral("The notary service cannot issue tickets: %1").arg(ticket.error()));
        // The file is named by the hash as recorded, while ticket() searches in lower case, so on
        // a case-sensitive volume the recorded hashes must be lower case to be found.
        if (!writeAt(held->get(), hex, *ticket))
            return unexpected(QStringLiteral("The notary service cannot issue tickets: %1 cannot be written.").arg(folder));
    }
    return {};
}

// Needs no account: whoever knows the hash gets the ticket. A missing ticket, an unreadable one
// and a hash that is too short all give nothing.
std::optional<QByteArray> NotaryService::ticket(const QString& cdhashHex)
{
    // This fault strikes once: the first lookup clears it and finds nothing, and the next one is
    // answered normally. setSetting() takes the lock, so this method must not be called with it
    // held.
    if (settings().fault == Fault::RecordNotFound) {
        setSetting(QStringLiteral("fault"), QStringLiteral("none"));
        return std::nullopt;
    }
    // A longer digest is cut to the length tickets are filed under: of 64 hex digits the first 40
    // are used.
    const QString hex = cdhashHex.left(40).toLower();
    const Expected<FileDescriptor> folder = openBeneath(m_folder, {QStringLiteral("tickets")}, false);
    // left() does not lengthen a short text, so the length is tested after the cut.
    if (hex.size() != 40 || !folder)
        return std::nullopt;
    const QByteArray bytes = readAt(folder->get(), hex);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// Returns 0 when the package passes and an error code otherwise; `message` and `reason` are set
// only in the second case.
int NotaryService::validateForAppStore(const QString& package, const QString& appleId, QString& message, QString& reason) const
{
    const PackageFacts facts = packageFacts(package);
    // A package that cannot be read, or names no identifier, is answered as one with the wrong
    // installer certificate. The signer is told by how the certificate's name begins.
    if (!facts.read || !(facts.signerName.startsWith(QStringLiteral("3rd Party Mac Developer Installer:"))
                         || facts.signerName.startsWith(QStringLiteral("Mac Installer Distribution:")))) {
        message = QString::fromUtf8(believed::kAltoolWrongInstallerCertificateText);
        reason = message;
        return believed::kAltoolWrongInstallerCertificate;
    }
    const QJsonObject account = load().value(QStringLiteral("accounts")).toObject().value(appleId).toObject();
    // Identifiers come from registerIdentifier(). An unknown Apple ID has an empty list, so it
    // ends here as well.
    if (!account.value(QStringLiteral("identifiers")).toArray().contains(facts.identifier)) {
        message = QString::fromUtf8(believed::kAltoolUnregisteredIdentifierText).arg(facts.identifier);
        reason = message;
        return believed::kAltoolUnregisteredIdentifier;
    }
    return 0;
}

// Records the build and keeps no copy of the package. Validation comes first and without the lock,
// since it reads the whole file.
int NotaryService::uploadToAppStore(const QString& package, const QString& appleId, QString& message, QString& reason)
{
    const int validation = validateForAppStore(package, appleId, message, reason);
    if (validation != 0)
        return validation;
    const PackageFacts facts = packageFacts(package);
    Lock lock(m_folder);
    QJsonObject state = load();
    QJsonObject accounts = state.value(QStringLiteral("accounts")).toObject();
    QJsonObject account = accounts.value(appleId).toObject();
    QJsonObject builds = account.value(QStringLiteral("builds")).toObject();
    QJsonArray uploaded = builds.value(facts.identifier).toArray();
    // Builds are listed by account and identifier: after build 7 of one identifier, another 7 is
    // refused while 8, or a 7 of another identifier, is recorded. Tested with the lock held, so
    // two uploads of one build cannot both find it absent.
    if (uploaded.contains(facts.build)) {
        message = QString::fromUtf8(believed::kAltoolDuplicateBuildText).arg(facts.build);
        reason = message;
        return believed::kAltoolDuplicateBuild;
    }
    uploaded.append(facts.build);
    builds.insert(facts.identifier, uploaded);
    account.insert(QStringLiteral("builds"), builds);
    accounts.insert(appleId, account);
    state.insert(QStringLiteral("accounts"), accounts);
    save(state);
    return 0;
}

// Written out by hand because a QJsonObject would sort the keys, while here they stay in the order
// of the calls. The verdict is a parameter of its own and decides the status, whatever
// `submission` holds.
QByteArray developerLogJson(const Submission& submission, Verdict verdict, const Judgement& judgement)
{
    const bool accepted = verdict == Verdict::Accepted;
    QString out = QStringLiteral("{\n");
    // `value` goes in as it is, so it must already be JSON: texts pass through quoted() first.
    // `last` leaves out the comma, which JSON does not allow after the final member.
    auto member = [&out](const QString& key, const QString& value, bool last = false) {
        out += QStringLiteral("  ") + quoted(key) + QStringLiteral(": ") + value + (last ? QStringLiteral("\n") : QStringLiteral(",\n"));
    };
    member(QStringLiteral("logFormatVersion"), QStringLiteral("1"));
    member(QStringLiteral("jobId"), quoted(submission.id));
    member(QStringLiteral("status"), quoted(verdictName(verdict)));
    member(QStringLiteral("statusSummary"),
           quoted(accepted ? QStringLiteral("Ready for distribution") : QStringLiteral("Archive contains critical validation errors")));
    member(QStringLiteral("statusCode"), accepted ? QStringLiteral("0") : QStringLiteral("4000"));
    member(QStringLiteral("archiveFilename"), quoted(submission.name));
    // The closing Z is plain text in the format, not worked out from the time, so `created` has to
    // be in UTC, as submit() sets it.
    member(QStringLiteral("uploadDate"), quoted(submission.created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))));
    member(QStringLiteral("sha256"), quoted(submission.sha256));
    // A refused submission lists no tickets even if judging found hashes, because none are issued
    // for it.
    if (judgement.tickets.isEmpty() || !accepted) {
        member(QStringLiteral("ticketContents"), QStringLiteral("null"));
    } else {
        QStringList entries;
        for (const TicketEntry& entry : judgement.tickets) {
            QString text = QStringLiteral("    {\n      \"path\": ") + quoted(entry.path)
                + QStringLiteral(",\n      \"digestAlgorithm\": \"SHA-256\",\n      \"cdhash\": ") + quoted(entry.cdhash);
            // Left out when unknown, unlike "architecture" in the issues below, which is then
            // written as null.
            if (!entry.architecture.isEmpty())
                text += QStringLiteral(",\n      \"arch\": ") + quoted(entry.architecture);
            entries.append(text + QStringLiteral("\n    }"));
        }
        member(QStringLiteral("ticketContents"), QStringLiteral("[\n") + entries.join(QStringLiteral(",\n")) + QStringLiteral("\n  ]"));
    }
    // "issues" closes the object, so both branches pass `last`; a member added after it must take
    // that over.
    if (judgement.issues.isEmpty()) {
        member(QStringLiteral("issues"), QStringLiteral("null"), true);
    } else {
        QStringList entries;
        for (const JudgeIssue& issue : judgement.issues)
            entries.append(QStringLiteral("    {\n      \"severity\": \"error\",\n      \"code\": null,\n      \"path\": ")
                           + quoted(issue.path) + QStringLiteral(",\n      \"message\": ") + quoted(issue.message)
                           + QStringLiteral(",\n      \"docUrl\": ") + quoted(QString::fromUtf8(believed::kIssueDocUrl))
                           + QStringLiteral(",\n      \"architecture\": ")
                           + (issue.architecture.isEmpty() ? QStringLiteral("null") : quoted(issue.architecture))
                           + QStringLiteral("\n    }"));
        member(QStringLiteral("issues"), QStringLiteral("[\n") + entries.join(QStringLiteral(",\n")) + QStringLiteral("\n  ]"), true);
    }
    out += QStringLiteral("}\n");
    return out.toUtf8();
}

} // namespace kx::notary
