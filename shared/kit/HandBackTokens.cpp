// One-time tokens of hand-back URLs: written by the helper, redeemed once by
// the GUI.
#include "shared/kit/HandBackTokens.h"

#include "platform/core/CLocale.h"
#include "platform/core/ReadingOpen.h"
#include "platform/core/WriteFully.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/RecordSeal.h"
#include "platform/system/StateRoot.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HandBackTokens {

namespace {

const QByteArray kTokenItem = QByteArrayLiteral("token=");

// The token's content: the URL and the log sealed with this user's key
// under the token's own name, so that a token file an archive or another
// user put in place, whatever its owner and mode, never passes for one a run
// wrote, and its log is the one the run wrote for this URL.
QByteArray sealedContent(const kx::system::RecordSeal& seal, const QByteArray& token, const QByteArray& url,
                         const QByteArray& log)
{
    return seal.sealed("hand-back token/" + token, url + '\n' + log + '\n');
}

// The URL (at most 128 KiB), the log, their line feeds and the seal line.
constexpr qint64 kMaximumContent = 128 * 1024 + kMaximumLogBytes + 256;

// 32 lowercase hexadecimal digits and nothing else: the only names the
// token folder holds, so a token from a URL can name no other file.
bool isTokenName(const QString& token)
{
    if (token.size() != 32)
        return false;
    for (const QChar c : token)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

} // namespace

QString folder()
{
    return kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::HandBack);
}

QString addToken(const QString& url, QString& error)
{
    return addToken(url, QString(), error);
}

QString addToken(const QString& url, const QString& log, QString& error)
{
    const QString where = folder();
    const kx::Expected<kx::system::RecordSeal> seal = kx::system::RecordSeal::open();
    if (!seal) {
        error = QStringLiteral("Unable to seal the hand-back token: %1").arg(seal.error());
        return url;
    }
    const auto held = kx::system::StateRoot::open(kx::system::StateRoot::Place::HandBack);
    if (!held) {
        error = held.error();
        return url;
    }

    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray token = QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
    const QString tokenName = QString::fromLatin1(token);
    auto made = kx::system::createNewFileIn(held->descriptor(), tokenName, 0600);
    if (!made) {
        error = QStringLiteral("Unable to write the hand-back token: %1").arg(made.error());
        return url;
    }
    const QByteArray content = sealedContent(*seal, token, url.toUtf8(), log.toUtf8());
    const int writeError = kx::writeFully(made->get(), content);
    ::close(made->release());
    if (writeError != 0) {
        error = QStringLiteral("Unable to write the hand-back token: %1").arg(kx::systemErrorText(writeError));
        (void)kx::system::removeOwnName(held->descriptor(), tokenName);
        return url;
    }
    return url + QLatin1Char('&') + QString::fromLatin1(kTokenItem + token);
}

QByteArray withoutToken(const QByteArray& url, QString& token)
{
    token.clear();
    // The helper appends the token as the URL's last item.
    const qsizetype at = url.lastIndexOf('&' + kTokenItem);
    if (at < 0)
        return url;
    const QByteArray value = url.mid(at + 1 + kTokenItem.size());
    if (value.contains('&'))
        return url;
    token = QString::fromLatin1(value);
    return url.left(at);
}

void withdraw(const QByteArray& url)
{
    QString token;
    (void)withoutToken(url, token);
    if (!isTokenName(token))
        return;
    if (const auto held = kx::system::StateRoot::open(kx::system::StateRoot::Place::HandBack, false))
        (void)kx::system::removeOwnName(held->descriptor(), token);
}

bool redeem(const QByteArray& url, const kx::Clock& clock, QString* log)
{
    if (log)
        log->clear();
    QString token;
    const QByteArray signedPart = withoutToken(url, token);
    if (!isTokenName(token))
        return false;
    const kx::Expected<kx::system::RecordSeal> seal = kx::system::RecordSeal::open();
    const auto held = kx::system::StateRoot::open(kx::system::StateRoot::Place::HandBack, false);
    if (!seal || !held)
        return false;
    const QByteArray name = token.toLatin1();

    // Opened without following a link, then checked on the open file, and
    // removed before it is judged: a token is good for one look only.
    const int fd = kx::openReadOnly(held->descriptor(), name.constData(), O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0)
        (void)kx::system::removeOwnName(held->descriptor(), token);
    if (fd < 0)
        return false;
    struct stat info {};
    QByteArray content;
    bool whole = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0
        && info.st_size <= kMaximumContent) {
        content.resize(qsizetype(info.st_size) + 1);
        qsizetype done = 0;
        for (;;) {
            const ssize_t got = ::read(fd, content.data() + done, size_t(content.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
            if (done == content.size())
                break;
        }
        // A file that grew since it was looked at is not the one checked.
        whole = done == qsizetype(info.st_size);
        content.truncate(done);
    }
    ::close(fd);
    if (!whole || content.isEmpty())
        return false;

    const qint64 age = clock.wallMilliseconds() - (qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000);
    if (age < -60'000 || age > kLifetimeSeconds * 1000)
        return false;
    const kx::Expected<QByteArray> body = seal->opened("hand-back token/" + name, content);
    if (!body || !body->startsWith(signedPart + '\n'))
        return false;
    if (log)
        *log = QString::fromUtf8(body->mid(signedPart.size() + 1).chopped(1));
    return true;
}

int removeExpired(const kx::Clock& clock)
{
    const auto held = kx::system::StateRoot::open(kx::system::StateRoot::Place::HandBack, false);
    if (!held)
        return 0;
    const int listing = kx::openReadOnly(held->descriptor(), ".", O_DIRECTORY);
    DIR* folder = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!folder) {
        if (listing >= 0)
            ::close(listing);
        return 0;
    }
    QList<QByteArray> expired;
    const qint64 now = clock.wallMilliseconds();
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!isTokenName(QString::fromLatin1(name)))
            continue;
        struct stat info {};
        if (::fstatat(held->descriptor(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Only the tokens of this user's own runs: anything else there is
        // not this program's to remove.
        if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid())
            continue;
        const qint64 age = now - (qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000);
        if (age > kLifetimeSeconds * 1000 && info.st_size <= kMaximumContent)
            expired << name;
    }
    ::closedir(folder);
    // Only what a run of this user's wrote: a file whose seal holds.
    const kx::Expected<kx::system::RecordSeal> seal = kx::system::RecordSeal::open();
    if (!seal)
        return 0;
    const auto sealedByARun = [&](const QByteArray& name) {
        const int fd = kx::openReadOnly(held->descriptor(), name.constData(), O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return false;
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
        const QByteArray content = file.read(kMaximumContent + 1);
        return content.size() <= kMaximumContent && bool(seal->opened("hand-back token/" + name, content));
    };
    int removed = 0;
    for (const QByteArray& name : std::as_const(expired))
        if (sealedByARun(name))
            removed += kx::system::removeOwnName(held->descriptor(), QString::fromLatin1(name)) ? 1 : 0;
    return removed;
}

} // namespace HandBackTokens
