/*
 * Keeps small secret keys in the user's closed state folders and uses one of them to seal records
 * and to check them on reading. RecordSeal::open opens the record folder, reads the key or makes
 * it at first use, and returns an object that carries the key, so sealing and checking touch no
 * file. A record is sealed either whole, in a last line, or line by line, where each seal feeds
 * the next. privateKey shares the reading and making of keys and can also move one from a former
 * place.
 */
#include "platform/system/RecordSeal.h"
#include "platform/core/CLocale.h"
#include "platform/system/OwnFile.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/StateRoot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kx::system {

namespace {

constexpr int keySize = 32;
constexpr int sealSize = 64; // hex digits of a SHA-256
const char keyName[] = "seal-key";

QString reasonOf(int error) { return kx::systemErrorText(error); }

// The key file as it stands in the open record folder: a file of its own of
// this user's that nobody else may read or write, of the key's size.
Expected<QByteArray> readKey(int folder, const char* name)
{
    const Expected<OwnFile, NotOwnFile> file = openOwnFile(folder, name);
    if (!file) {
        const NotOwnFile& refused = file.error();
        if (refused.why == NotOwnFile::Why::OtherNames)
            return unexpected(refused.text + QStringLiteral(" (%1 links)").arg(refused.status.st_nlink));
        return unexpected(refused.text);
    }
    const struct stat& status = file->status;
    // Any bit for group or others refuses the key: 0600 passes, while 0640 leaves 040 after the
    // mask and is reported as "mode 0640".
    if ((status.st_mode & 077) != 0)
        return unexpected(QStringLiteral("others may read or write it (mode %1)").arg(status.st_mode & 07777, 4, 8, QLatin1Char('0')));
    if (status.st_size != keySize)
        return unexpected(QStringLiteral("%1 bytes, not %2").arg(status.st_size).arg(keySize));
    return file->readWhole(keySize);
}

// A new key, written whole under a private name first and then given the
// key's name only where none stands yet: two runs that start at once agree
// on whichever key was named first.
Expected<QByteArray> makeKey(int folder, const char* name)
{
    QByteArray key(keySize, '\0');
    // The generator fills whole 32-bit words, eight of them here, so keySize must stay a multiple
    // of 4.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(key.data()),
                                         reinterpret_cast<quint32*>(key.data() + keySize));
    const int failed = placeNewFile(folder, QString::fromLatin1(name), key);
    if (failed == 0)
        return key;
    // EEXIST means another run named its key first: that one is read back and used, and the key
    // made here is dropped.
    if (failed != EEXIST)
        return unexpected(reasonOf(failed));
    return readKey(folder, name);
}

// The NUL and the newline keep the parts apart: without the NUL, kind "a" with chain "b" would
// feed the same bytes as kind "ab" with no chain. Whole records pass an empty chain. A change to
// the order or the separators makes seals already written fail.
QByteArray hmac(const QByteArray& key, QByteArrayView kind, QByteArrayView chain, QByteArrayView bytes)
{
    QMessageAuthenticationCode code(QCryptographicHash::Sha256, key);
    code.addData(kind.data(), kind.size());
    code.addData("\0", 1);
    code.addData(chain.data(), chain.size());
    code.addData("\n", 1);
    code.addData(bytes.data(), bytes.size());
    return code.result().toHex();
}

bool sameInConstantTime(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered with OR and looked at only after the last byte, so the time taken
    // does not tell where the first mismatch lies.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

Expected<int> openRecordFolder(const QString& kind)
{
    const Expected<HeldFolder, StateRoot::Fault> folder = kind.isEmpty()
                                                              ? StateRoot::open(StateRoot::Place::RunRecords)
                                                              : StateRoot::openBeneath(StateRoot::Place::RunRecords, kind);
    if (folder) {
        const int fd = ::fcntl(folder->descriptor(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return unexpected(QStringLiteral("%1: %2").arg(folder->path(), kx::systemErrorText(errno)));
        return fd;
    }
    if (!folder.error().refused())
        return unexpected(folder.error().line);
    // Which folder failed and why was said once already; callers add what
    // is left undone.
    const QString shown = kind.isEmpty() ? StateRoot::pathOf(StateRoot::Place::RunRecords)
                                         : StateRoot::pathOf(StateRoot::Place::RunRecords, kind);
    return unexpected(QStringLiteral("%1: a folder on its way is a link, another user's, or open to others").arg(shown));
}

QList<StateRoot::Kept> stateFolders()
{
    (void)RecordSeal::open(); // makes the key's folder, so that it is listed
    return StateRoot::placesKept();
}

namespace {

// The key `name` in the open record folder, made there when missing and `make`.
Expected<QByteArray> keyIn(int folder, const char* name, bool make)
{
    Expected<QByteArray> key = readKey(folder, name);
    // A key is made only where the name is absent. One that is there but refused, say for its
    // mode, keeps readKey's error and is not replaced; a dangling link counts as there, since it
    // is not followed.
    if (!key && make && ::faccessat(folder, name, F_OK, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        key = makeKey(folder, name);
    return key;
}

} // namespace

namespace {

// `key`, written whole under a private name first and then given `name`
// only where none stands yet.
bool placeKey(int folder, const char* name, const QByteArray& key, int* error)
{
    *error = placeNewFile(folder, QString::fromLatin1(name), key);
    return *error == 0;
}

bool missingAt(int folder, const char* name)
{
    return ::faccessat(folder, name, F_OK, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

} // namespace

// Looks in `place` first, then in `formerly`, and makes a key last. A key standing in `place` ends
// the search even when it fails its checks, so it is neither overwritten nor passed over for the
// former one.
Expected<QByteArray> privateKey(StateRoot::Place place, const char* name, bool make,
                                std::optional<StateRoot::Place> formerly, KeyState* state)
{
    KeyState ignored;
    KeyState& result = state ? *state : ignored;
    result = KeyState::Refused;
    const QString path = StateRoot::pathOf(place, QString::fromLatin1(name));
    const Expected<HeldFolder, StateRoot::Fault> folder = StateRoot::open(place);
    if (!folder)
        return unexpected(folder.error().line);
    const int fd = folder->descriptor();
    if (!missingAt(fd, name)) {
        Expected<QByteArray> key = readKey(fd, name);
        if (key)
            result = KeyState::Read;
        else
            return unexpected(QStringLiteral("\"%1\": %2").arg(path, key.error()));
        return key;
    }
    if (formerly) {
        // Only a key that passes the same checks where it was is moved; the
        // former folder is not made to look.
        const Expected<HeldFolder, StateRoot::Fault> former = StateRoot::open(*formerly, false);
        if (former && !missingAt(former->descriptor(), name)) {
            const Expected<QByteArray> key = readKey(former->descriptor(), name);
            int error = 0;
            if (key && placeKey(fd, name, *key, &error)) {
                (void)removeOwnName(former->descriptor(), QString::fromLatin1(name));
                result = KeyState::Moved;
                return key;
            }
            if (key && error == EEXIST) {
                // Another run moved it first.
                (void)removeOwnName(former->descriptor(), QString::fromLatin1(name));
                // Passing no `make` and no former place keeps this to one further call. When the
                // other run's key reads well, the state comes out as Read, not Moved.
                return privateKey(place, name, false, std::nullopt, state);
            }
        }
    }
    if (!make) {
        result = KeyState::Missing;
        return unexpected(QStringLiteral("\"%1\" is missing").arg(path));
    }
    Expected<QByteArray> key = makeKey(fd, name);
    if (!key)
        return unexpected(QStringLiteral("\"%1\": %2").arg(path, key.error()));
    result = KeyState::Made;
    return key;
}

Expected<RecordSeal> RecordSeal::open()
{
    Expected<int> folder = openRecordFolder();
    if (!folder)
        return unexpected(folder.error());
    // The folder is closed before the key is looked at, so success and failure both let the
    // descriptor go.
    Expected<QByteArray> key = keyIn(*folder, keyName, true);
    ::close(*folder);
    if (!key) {
        // Said once a run: without the key no record is written or trusted.
        const QString line = QStringLiteral("%1: %2").arg(StateRoot::pathOf(StateRoot::Place::RunRecords, QLatin1String(keyName)), key.error());
        StateRoot::sayOnce(line + QStringLiteral(": no record of a run is written or read back"));
        return unexpected(line);
    }
    return RecordSeal(*key);
}

QByteArray RecordSeal::sealOf(QByteArrayView kind, QByteArrayView bytes) const { return hmac(m_key, kind, {}, bytes); }

bool RecordSeal::holds(QByteArrayView kind, QByteArrayView bytes, QByteArrayView seal) const
{
    return sameInConstantTime(sealOf(kind, bytes), seal);
}

// The body must be empty or end in a newline: "seal " follows it directly, and `opened` refuses a
// record whose seal does not begin a line.
QByteArray RecordSeal::sealed(QByteArrayView kind, QByteArrayView body) const
{
    return body.toByteArray() + "seal " + sealOf(kind, body) + '\n';
}

Expected<QByteArray> RecordSeal::opened(QByteArrayView kind, QByteArrayView record) const
{
    constexpr qsizetype lastLine = 5 + sealSize + 1; // "seal " + hex + "\n"
    if (record.size() < lastLine || !record.endsWith('\n'))
        return unexpected(QStringLiteral("it ends in no seal"));
    // The last line takes 70 bytes, so a record of 100 splits into a body of 30 and a tail of 70.
    // One of exactly 70 has an empty body, which is accepted.
    const QByteArrayView body = record.first(record.size() - lastLine);
    const QByteArrayView tail = record.sliced(body.size());
    if (!tail.startsWith("seal ") || (!body.isEmpty() && !body.endsWith('\n')))
        return unexpected(QStringLiteral("it ends in no seal"));
    if (!holds(kind, body, tail.sliced(5, sealSize)))
        return unexpected(QStringLiteral("its seal does not hold: no run of this user's wrote it as it stands"));
    return body.toByteArray();
}

// The chain moves on before the line is on disk. After a write that failed or was cut, the caller
// must append nothing more: the next seal would cover a line the file lacks, and openedLines would
// stop there.
QByteArray RecordSeal::sealedLine(QByteArrayView kind, QByteArray& chain, QByteArrayView line) const
{
    chain = hmac(m_key, kind, chain, line);
    return line.toByteArray() + '\t' + chain + '\n';
}

RecordSeal::Lines RecordSeal::openedLines(QByteArrayView kind, QByteArrayView record) const
{
    Lines result;
    QByteArray chain;
    qsizetype at = 0;
    while (at < record.size()) {
        const qsizetype end = record.indexOf('\n', at);
        if (end < 0) {
            result.cutShort = true;
            break;
        }
        const QByteArrayView sealedText = record.sliced(at, end - at);
        at = end + 1;
        // The last tab is the divider, as a hex seal holds none; a line with tabs of its own comes
        // back intact.
        const qsizetype tab = sealedText.lastIndexOf('\t');
        const QByteArrayView line = tab < 0 ? QByteArrayView() : sealedText.first(tab);
        const QByteArrayView seal = tab < 0 ? QByteArrayView() : sealedText.sliced(tab + 1);
        const QByteArray expected = hmac(m_key, kind, chain, line);
        // Reading ends at the first seal that fails, because the seals after it were computed over
        // a chain running through this line and could not be checked without it.
        if (tab < 0 || !sameInConstantTime(expected, seal)) {
            result.whole = false;
            break;
        }
        result.lines.append(line.toByteArray());
        chain = expected;
    }
    return result;
}

} // namespace kx::system
