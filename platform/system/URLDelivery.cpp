// The client side of the per-user delivery socket, and finding the program
// that handles a URL scheme.
#include "platform/system/URLDelivery.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/RegularFileOpen.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/PrivateFiles.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"
#include "platform/system/Workspace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kx::system::delivery {

namespace {

// The values of the top dictionary's `key`: its string, or the strings of
// the arrays below it (CFBundleURLTypes > dict > CFBundleURLSchemes > array).
struct InfoValues {
    QString executable;
    QString identifier;
    QStringList schemes;
};

InfoValues readInfo(const QString& bundle)
{
    InfoValues values;
    QFile file(bundle + QStringLiteral("/Contents/Info.plist"));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QXmlStreamReader xml(&file);
    int depth = 0;
    QString topKey;
    bool inSchemes = false;
    int schemesDepth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1String("key")) {
                const QString key = xml.readElementText();
                --depth;
                if (depth == 2)
                    topKey = key;
                else if (topKey == QLatin1String("CFBundleURLTypes") && key == QLatin1String("CFBundleURLSchemes")) {
                    inSchemes = true;
                    schemesDepth = depth;
                }
                continue;
            }
            if (xml.name() == QLatin1String("string")) {
                const QString text = xml.readElementText().trimmed();
                --depth;
                if (depth == 2 && topKey == QLatin1String("CFBundleExecutable"))
                    values.executable = text;
                else if (depth == 2 && topKey == QLatin1String("CFBundleIdentifier"))
                    values.identifier = text;
                else if (inSchemes && depth > schemesDepth)
                    values.schemes << text;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (inSchemes && depth <= schemesDepth)
                inSchemes = false;
        }
    }
    return values;
}

// A scheme's record is a file of that name in the URL handlers' folder,
// reached beneath the user's held state root; a scheme that could name
// another file has none.
QByteArray recordName(const QString& scheme)
{
    const QString name = scheme.toLower();
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return {};
    return QFile::encodeName(name);
}

// The folders the socket may be in, in the order they are tried: the shared
// temporary folder, then (chooseSocketPlace) the user's own caches' socket
// folder as the state root holds it, for when someone else holds the name in
// the temporary folder. A temporary folder that cannot be used (a TMPDIR
// naming nothing) is passed over, for the listener and the sender alike.
QStringList socketFolders()
{
    const Expected<HeldFolder> temporary = openTemporaryFolder();
    if (!temporary)
        return {};
    return {temporary->path() + QStringLiteral("/kx4-%1").arg(::getuid())};
}

// The socket's name within its folder: one per HOME and KX_ROOT.
QString socketName()
{
    const QByteArray place = QDir::cleanPath(folders::home()).toUtf8() + '\0' + QDir::cleanPath(folders::systemRoot()).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(place, QCryptographicHash::Sha256).toHex().left(24));
}

// The first usable place. A sender (`make` false) takes a missing folder as
// it is: nobody listens there, so nothing is delivered.
Expected<SocketPlace> chooseSocketPlace(bool make, QStringList* passedOver)
{
    const Expected<ChosenFolder> chosen = choosePrivateFolder(socketFolders(), StateRoot::Place::SocketFolder, make, passedOver);
    if (!chosen)
        return unexpected(chosen.error());
    const QString name = socketName();
    return SocketPlace{chosen->path + u'/' + name, FileDescriptor(chosen->descriptor), name};
}

// Connects to the socket and checks that the listener runs as this user: a
// socket left by someone else is never handed anything.
int connectToListener()
{
    const Expected<SocketPlace> place = chooseSocketPlace(false, nullptr);
    if (!place || !place->folder.valid())
        return -1;
    const QByteArray path = QFile::encodeName(place->address());
    sockaddr_un address {};
    if (size_t(path.size()) >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

QString SocketPlace::address() const
{
    return QStringLiteral("/proc/self/fd/%1/%2").arg(folder.get()).arg(name);
}

QString socketPath()
{
    const Expected<SocketPlace> chosen = chooseSocketPlace(false, nullptr);
    if (chosen)
        return chosen->path;
    const QStringList folders = socketFolders();
    return (folders.isEmpty() ? StateRoot::pathOf(StateRoot::Place::SocketFolder) : folders.constFirst()) + u'/'
           + socketName();
}

Expected<SocketPlace> prepareSocketPlace(QStringList* passedOver)
{
    return chooseSocketPlace(true, passedOver);
}

namespace {

enum class Sent { nobodyListens, delivered, notAcknowledged };

Sent send(const QStringList& arguments, int acknowledgeMilliseconds)
{
    const int fd = connectToListener();
    if (fd < 0)
        return Sent::nobodyListens;
    bool acknowledged = false;
    if (writeAll(fd, encodeMessage(arguments))) {
        // The listener answers once it has every argument; a listener that
        // hangs must not hang its sender.
        pollfd wait {fd, POLLIN, 0};
        char answer = 0;
        acknowledged = ::poll(&wait, 1, acknowledgeMilliseconds) == 1 && ::recv(fd, &answer, 1, 0) == 1 && answer == '1';
    }
    ::close(fd);
    return acknowledged ? Sent::delivered : Sent::notAcknowledged;
}

// Whether the started process still runs (an ended one that nobody reaped
// yet counts as ended).
bool stillRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

} // namespace

bool deliver(const QStringList& arguments)
{
    return send(arguments, kAcknowledgeMilliseconds) == Sent::delivered;
}

Delivery deliverOnce(const QStringList& arguments, int acknowledgeMilliseconds)
{
    switch (send(arguments, acknowledgeMilliseconds)) {
    case Sent::delivered:
        return Delivery::Delivered;
    case Sent::notAcknowledged:
        return Delivery::NotAnswered;
    case Sent::nobodyListens:
        break;
    }
    return Delivery::NobodyListens;
}

QByteArray encodeMessage(const QStringList& arguments)
{
    QByteArray payload;
    for (const QString& argument : arguments)
        payload += argument.toUtf8() + '\0';
    const quint32 length = quint32(payload.size());
    QByteArray message;
    message.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    return message + payload;
}

ReceivedMessage readMessage(const QByteArray& received)
{
    ReceivedMessage message;
    if (received.size() < 4)
        return message;
    const quint32 length = (quint32(quint8(received.at(0))) << 24) | (quint32(quint8(received.at(1))) << 16)
                           | (quint32(quint8(received.at(2))) << 8) | quint32(quint8(received.at(3)));
    if (length > kMaximumMessage) {
        message.state = ReceivedMessage::State::TooLong;
        return message;
    }
    if (received.size() - 4 < qsizetype(length))
        return message;
    message.state = ReceivedMessage::State::Complete;
    for (const QByteArray& part : received.mid(4, length).split('\0'))
        if (!part.isEmpty())
            message.arguments << QString::fromUtf8(part);
    return message;
}

void recordHandler(const QString& scheme, const QString& bundlePath)
{
    const QByteArray name = recordName(scheme);
    if (name.isEmpty())
        return;
    const Expected<HeldFolder, StateRoot::Fault> folder = StateRoot::open(StateRoot::Place::URLHandlers);
    if (!folder)
        return;
    // Renamed over the record from a new file beside it, so a link at its
    // name is replaced, never written through.
    (void)BeneathRoot::replaceFileIn(folder->descriptor(), QFile::decodeName(name), bundlePath.toUtf8(), 0600, false);
}

namespace {

// The program's own scheme: its URLs carry a helper run's log, paths and
// token, so they go only to the program itself, never to whichever bundle
// on the machine also declares the scheme.
const QString kOwnScheme = QStringLiteral("kx4");
const QString kOwnIdentifier = QStringLiteral("com.tarnwell.kestrix4RG2");

// The bundle is this user's or root's and nobody else may change it.
bool closedToOthers(const QString& bundle)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(bundle).constData(), &status) == 0 && S_ISDIR(status.st_mode)
           && (status.st_uid == ::geteuid() || status.st_uid == 0) && !(status.st_mode & (S_IWGRP | S_IWOTH));
}

bool isOwnProgram(const QString& bundle)
{
    if (bundle.isEmpty() || !closedToOthers(bundle))
        return false;
    const InfoValues info = readInfo(bundle);
    return info.identifier == kOwnIdentifier && info.schemes.contains(kOwnScheme, Qt::CaseInsensitive);
}

// The bundle the program's shared helper link leads into, when the link is
// this user's or root's: "<bundle>.app/Contents/Helpers/kxhelper".
QString bundleOfSharedLink()
{
    const QString link = folders::systemPath(QStringLiteral("/Users/Shared/kxhelper"));
    struct stat status {};
    if (::lstat(QFile::encodeName(link).constData(), &status) != 0 || !S_ISLNK(status.st_mode)
        || (status.st_uid != ::geteuid() && status.st_uid != 0))
        return {};
    const QString target = QFileInfo(link).canonicalFilePath();
    const QString tail = QStringLiteral("/Contents/Helpers/kxhelper");
    if (!target.endsWith(tail))
        return {};
    const QString bundle = target.chopped(tail.size());
    return bundle.endsWith(QLatin1String(".app"), Qt::CaseInsensitive) ? bundle : QString();
}

} // namespace

QString handlerForScheme(const QString& scheme)
{
    const QByteArray name = recordName(scheme);
    const Expected<HeldFolder, StateRoot::Fault> folder =
        name.isEmpty() ? Expected<HeldFolder, StateRoot::Fault>(Unexpected(StateRoot::Fault{}))
                       : StateRoot::open(StateRoot::Place::URLHandlers, false);
    QFile recorded;
    QString reason;
    if (folder)
        openRegularFileBeneath(folder->descriptor(), QFile::decodeName(name), recorded, reason);
    const QString bundle = recorded.isOpen() ? QString::fromUtf8(recorded.readAll()).trimmed() : QString();
    if (scheme.compare(kOwnScheme, Qt::CaseInsensitive) == 0) {
        // Only the program itself: at the place its own record or its own
        // link names, with its own identifier.
        if (isOwnProgram(bundle))
            return bundle;
        const QString linked = bundleOfSharedLink();
        return isOwnProgram(linked) ? linked : QString();
    }
    if (!bundle.isEmpty() && readInfo(bundle).schemes.contains(scheme, Qt::CaseInsensitive))
        return bundle;
    const QStringList places{folders::applications(), folders::systemPath(QStringLiteral("/System/Applications")),
                             folders::home() + QStringLiteral("/Applications")};
    for (const QString& place : places) {
        for (const QFileInfo& entry : QDir(place).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QStringList candidates;
            if (entry.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0)
                candidates << entry.absoluteFilePath();
            else
                for (const QFileInfo& inner : QDir(entry.absoluteFilePath())
                                                  .entryInfoList({QStringLiteral("*.app")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                    candidates << inner.absoluteFilePath();
            for (const QString& candidate : candidates)
                if (readInfo(candidate).schemes.contains(scheme, Qt::CaseInsensitive))
                    return candidate;
        }
    }
    return {};
}

Expected<void> openURL(const QString& url, int acknowledgeMilliseconds)
{
    // Written but not answered: the listener has it, busy or stopped, and
    // takes it when it gets to it. A second program started, or the URL
    // sent again, would act on it twice.
    switch (deliverOnce({url}, acknowledgeMilliseconds)) {
    case Delivery::Delivered:
        return {};
    case Delivery::NotAnswered:
        return unexpected(kNotAnswered);
    case Delivery::NobodyListens:
        break;
    }
    const QString scheme = QUrl(url).scheme();
    const QString bundle = handlerForScheme(scheme);
    const QString executable = bundle.isEmpty() ? QString()
                                                : bundle + QStringLiteral("/Contents/MacOS/") + readInfo(bundle).executable;
    const auto failed = [&url] {
        return unexpected(QStringLiteral("LSOpenURLsWithRole() failed with error -10814 for the URL %1.").arg(url));
    };
    if (bundle.isEmpty() || !QFileInfo(executable).isExecutable() || QFileInfo(executable).isDir())
        return failed();
    if (scheme.compare(kOwnScheme, Qt::CaseInsensitive) != 0)
        return QProcess::startDetached(executable, {url}) ? Expected<void>{} : failed();
    // The program's own URLs hold private paths and a token, and every user
    // may read a process's command line: the program starts with the bare
    // scheme (a request that names nothing, so no empty document comes up
    // beside the URL's window) and the URL follows over the socket once it
    // listens.
    qint64 pid = 0;
    if (!QProcess::startDetached(executable, {kOwnScheme + QStringLiteral("://")}, QString(), &pid))
        return failed();
    QDeadlineTimer deadline(kStartMilliseconds);
    for (;;) {
        // A start takes its time before its loop answers.
        const Sent sent = send({url}, kStartMilliseconds);
        if (sent == Sent::delivered)
            return {};
        // Heard but not answered: sent again, it could be acted on twice.
        if (sent == Sent::notAcknowledged)
            return unexpected(kNotAnswered);
        if (deadline.hasExpired() || !stillRuns(pid))
            return failed();
        QThread::msleep(50);
    }
}

} // namespace kx::system::delivery
