// Fetching the offered item's archive, checking it against the item's size
// and fingerprint before anything opens it, marking it with the download
// quarantine, and handing it to the system to open. The archive is written
// only into a file the download itself made, and what the system opens is a
// private copy of the bytes that passed the check, so no one can put other
// bytes in between the check and the opening.

#include "app/core/update/TLUpdateEngineV9.h"
#include "platform/core/CLocale.h"
#include "platform/core/ReadingOpen.h"

#include "app/core/network/HttpsNetwork.h"
#include "app/core/update/UpdateAlert.h"
#include "app/core/update/UpdateFingerprint.h"
#include "platform/system/Quarantine.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/Workspace.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

struct TLUpdateEngineV9::Download {
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QFile> file;
    kx::FileItem target;
    // The target's folder, held from the file's making to its removal, and
    // the file made there.
    kx::system::HeldFolder folder;
    kx::system::OwnItem made;
    quint64 received = 0;
    bool headersSeen = false;
    std::unique_ptr<kx::Timer> deadline;
};

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

namespace {

QString readFailure(int number, const QString& message)
{
    return QStringLiteral("Unable to read the file: ") + QString::number(number) + QLatin1Char(' ') + message;
}

// One descriptor of a file: its size, bytes and quarantine are all taken
// from it, so they belong to one and the same file.
class OpenedFile {
public:
    explicit OpenedFile(const kx::FileItem& file)
    {
        const int fd = kx::openReadOnly(AT_FDCWD, QFile::encodeName(file.nativePath()).constData());
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            const int number = errno;
            if (fd >= 0)
                ::close(fd);
            m_error = readFailure(number, kx::systemErrorText(number));
            return;
        }
        if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            m_error = readFailure(int(m_file.error()), m_file.errorString());
            return;
        }
        m_size = qint64(info.st_size);
    }

    bool isOpen() const { return m_file.isOpen(); }
    const QString& error() const { return m_error; }
    qint64 size() const { return m_size; }

    // The fingerprint of the whole file, read a piece at a time, each piece
    // handed to `piece` as well; none with error() set when a read fails, the
    // file's length changed meanwhile, or `piece` refused one.
    std::optional<QString> fingerprint(const std::function<bool(QByteArrayView)>& piece = {})
    {
        std::optional<QString> digest = UpdateFingerprint::fingerprint(m_file, m_size, piece);
        if (!digest)
            m_error = readFailure(int(m_file.error()), m_file.errorString());
        return digest;
    }

    QByteArray quarantine() const
    {
        const QByteArray name = kx::xattr::storedName(QString::fromLatin1(kx::quarantine::kAttributeName));
        char value[4096];
        const ssize_t length = ::fgetxattr(m_file.handle(), name.constData(), value, sizeof value);
        return length > 0 ? QByteArray(value, qsizetype(length)) : QByteArray();
    }

private:
    QFile m_file;
    qint64 m_size = 0;
    QString m_error;
};

} // namespace

bool TLUpdateEngineV9::createFileHASH(const kx::FileItem& file, QString& digest, QString& error)
{
    OpenedFile in(file);
    const std::optional<QString> fingerprint = in.isOpen() ? in.fingerprint() : std::nullopt;
    if (!fingerprint) {
        error = in.error();
        return false;
    }
    digest = *fingerprint;
    return true;
}

bool TLUpdateEngineV9::validateDownloadedFile(const kx::FileItem& file, QString& error)
{
    return checkedArchive(file, error).has_value();
}

// The size and the fingerprint are taken from the bytes that were read, so
// what passes is exactly what the caller is handed, whatever happens to the
// file's name afterwards.
std::optional<TLUpdateEngineV9::CheckedArchive> TLUpdateEngineV9::checkedArchive(const kx::FileItem& file, QString& error,
                                                                               const std::function<bool(QByteArrayView)>& copy)
{
    if (!file) {
        error = QStringLiteral("Downloaded file is invalid");
        return std::nullopt;
    }
    if (!file.exists()) {
        error = quoted(file.nativePath()) + QStringLiteral(" doesn't exist.");
        return std::nullopt;
    }
    if (!file.isReadable()) {
        error = QStringLiteral("Unable to read the contents of ") + quoted(file.name())
                + QStringLiteral(" as the permissions prevent us from doing so.");
        return std::nullopt;
    }
    OpenedFile in(file);
    const auto unreadable = [&] {
        error = QStringLiteral("Unable to validate the contents of ") + quoted(file.name()) + QStringLiteral(". ")
                + in.error();
        return std::nullopt;
    };
    if (!in.isOpen())
        return unreadable();
    const quint64 length = quint64(in.size());
    if (length == 0) {
        error = quoted(file.name()) + QStringLiteral(" is empty.");
        return std::nullopt;
    }
    const quint64 expected = currentUpdate ? quint64(currentUpdate.lookup(QStringLiteral("c"), 0).toInt64()) : 0;
    if (length != expected) {
        error = quoted(file.name()) + QStringLiteral(" is not the same file size as we were expecting.");
        return std::nullopt;
    }
    const std::optional<QString> digest = in.fingerprint(copy);
    if (!digest)
        return unreadable();
    CheckedArchive archive;
    archive.quarantine = in.quarantine();
    // Base64 tells letters of either case apart: the fingerprint matches exactly.
    const QString expectedDigest = currentUpdate ? currentUpdate.lookup(QStringLiteral("h"), {}).toString() : QString();
    if (expectedDigest.isEmpty() || *digest != expectedDigest) {
        error = quoted(file.name()) + QStringLiteral(" does not match the contents that we were expecting.");
        return std::nullopt;
    }
    return archive;
}

// The copy is written as the archive is read for its check, so it holds
// exactly the bytes that passed, and no archive is ever held whole. It is
// made only once the checks that need no read have passed.
kx::Expected<kx::FileItem> TLUpdateEngineV9::stagePrivateCopy(const kx::FileItem& archive, QString& refusal)
{
    const QString folder = QStringLiteral("Install");
    const QString name = archive.name();
    const QString entry = folder + QLatin1Char('/') + name;
    std::optional<kx::FileItem> cache;
    std::optional<kx::BeneathRoot> root;
    std::unique_ptr<QFile> out;
    QString copyError;
    const auto makeCopy = [&]() -> kx::Expected<void> {
        const auto prepared = preparedCacheFolder();
        if (!prepared)
            return kx::unexpected(prepared.error());
        auto opened = kx::BeneathRoot::open(prepared->nativePath());
        if (!opened)
            return kx::unexpected(opened.error());
        // A fresh folder each time: nothing left there before is used.
        if (const auto removed = opened->removeAll(folder); !removed)
            return kx::unexpected(removed.error());
        if (const auto made = opened->makeFolder(folder, 0700); !made)
            return kx::unexpected(made.error());
        auto created = opened->createFile(entry, 0600);
        if (!created)
            return kx::unexpected(created.error());
        cache = *prepared;
        root.emplace(std::move(*opened));
        out = std::move(*created);
        return {};
    };
    const std::optional<CheckedArchive> checked = checkedArchive(archive, refusal, [&](QByteArrayView piece) {
        if (!out) {
            if (const auto made = makeCopy(); !made) {
                copyError = made.error();
                return false;
            }
        }
        if (out->write(piece.data(), piece.size()) == piece.size())
            return true;
        copyError = out->errorString();
        return false;
    });
    if (checked && out && !out->flush())
        copyError = out->errorString();
    if (checked && !out)
        copyError = QStringLiteral("nothing was read");
    if (!checked || !copyError.isEmpty()) {
        if (out) {
            out->close();
            (void)root->removeAll(entry);
        }
        if (copyError.isEmpty())
            return kx::unexpected(refusal);
        refusal.clear();
        return kx::unexpected(copyError);
    }
    if (!checked->quarantine.isEmpty()) {
        const QByteArray attribute = kx::xattr::storedName(QString::fromLatin1(kx::quarantine::kAttributeName));
        (void)::fsetxattr(out->handle(), attribute.constData(), checked->quarantine.constData(),
                          size_t(checked->quarantine.size()), 0);
    }
    out->close();
    return cache->child(folder).child(name);
}

bool TLUpdateEngineV9::haveAlreadyDownloadThisFile()
{
    const QString stored = preferenceText(QStringLiteral("lastDownloadedFile"));
    if (stored.isEmpty()) {
        addToLog(QStringLiteral("TLUpdateEngineV9.haveAlreadyDownloadThisFile no path"));
        return false;
    }
    const kx::FileItem file = kx::FileItem::fromURL(stored);
    QString error;
    if (!validateDownloadedFile(file, error)) {
        addToLog(QStringLiteral("TLUpdateEngineV9.haveAlreadyDownloadThisFile ") + error);
        return false;
    }
    mdownloadedFile = file;
    return true;
}

void TLUpdateEngineV9::downloadRemoteArchive(const kx::FileItem& target)
{
    const QString address = currentUpdate.lookup(QStringLiteral("u"), {}).toString();
    m_downloadView.notesHidden = true;
    m_downloadView.mainButton = MainButton::cancel;
    m_downloadView.bar = ProgressBar::indeterminate;
    m_downloadView.barValue = 0;
    m_downloadView.title = QStringLiteral("Downloading version ")
                           + quoted(currentUpdate.lookup(QStringLiteral("v"), {}).toString()) + QStringLiteral("...");
    m_downloadView.subtitle = QStringLiteral("Calculating time remaining...");
    Q_EMIT downloadViewChanged();

    downloadProgressLastValue = 0;
    m_progressCalculator->setMode(kx::Timer::Mode::Multiple);
    isDownloading = true;
    addToLog(QStringLiteral("TLUpdateEngineV9.downloadRemoteArchive downloading ") + quoted(address)
             + QStringLiteral(" to ") + quoted(target.nativePath()) + QStringLiteral("."));

    if (!m_downloader)
        m_downloader = HttpsNetwork::newManager(this);
    if (m_download && m_download->reply) {
        QObject::disconnect(m_download->reply, nullptr, this, nullptr);
        if (!m_download->reply->isFinished())
            m_download->reply->abort();
        m_download->reply->deleteLater();
    }
    m_download = std::make_shared<Download>();
    m_download->target = target;
    m_download->file = std::make_unique<QFile>();
    // Always a file of our own making beneath the target's folder, held: an
    // old file or a link at the name is removed, never written through.
    auto folder = kx::system::HeldFolder::open(target.parent().nativePath());
    auto created = folder ? kx::system::createFreshFileIn(folder->descriptor(), target.name(), 0644)
                          : kx::Expected<kx::FileDescriptor>(kx::unexpected(folder.error()));
    struct stat made {};
    if (!created || ::fstat(created->get(), &made) != 0
        || !m_download->file->open(created->get(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = created ? m_download->file->errorString() : created.error();
        m_download.reset();
        downloader_Error(qint64(QNetworkReply::UnknownContentError), reason);
        return;
    }
    (void)created->release();
    m_download->folder = std::move(*folder);
    m_download->made = {made.st_dev, made.st_ino};

    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(60000);
    QNetworkReply* reply = m_downloader->get(request);
    m_download->reply = reply;
    // The idle time-out never ends an answer that keeps coming: the whole
    // download has the feed's deadline, on the installed clock.
    m_download->deadline = std::make_unique<kx::Timer>();
    m_download->deadline->setPeriod(kFeedDeadlineMilliseconds);
    m_download->deadline->setAction([this, reply, address] {
        if (!m_download || m_download->reply != reply)
            return;
        // The timer outlives the download it ends.
        const std::shared_ptr<Download> ended = m_download;
        endDownload(true);
        downloader_Error(PelarLight::kErrorTooSlow,
                         QStringLiteral("The answer from %1 did not arrive within %2 seconds; the transfer was stopped.")
                             .arg(address)
                             .arg(kFeedDeadlineMilliseconds / 1000.0));
        ended->deadline.release()->deleteLater();
    });
    m_download->deadline->setMode(kx::Timer::Mode::Single);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A redirect that will be followed is not the answer yet.
        if (status >= 300 && status < 400 && !reply->isFinished())
            return;
        downloader_HeadersReceived(reply);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { downloader_DataReceived(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { downloader_ReceivingProgressed(received, total); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (!m_download || m_download->reply != reply)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && !m_download->headersSeen)
            downloader_HeadersReceived(reply);
        if (!m_download || m_download->reply != reply)
            return;   // the headers ended the download
        if (!status.isValid() || reply->error() != QNetworkReply::NoError) {
            const qint64 number = qint64(reply->error());
            const QString message = reply->errorString();
            // What arrived before the cut is no archive: it goes.
            endDownload(true);
            downloader_Error(number, message);
            return;
        }
        downloader_FileReceived(reply);
    });
}

void TLUpdateEngineV9::downloader_HeadersReceived(QNetworkReply* reply)
{
    m_download->headersSeen = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString address = reply->url().toString();
    addToLog(QStringLiteral("TLUpdateEngineV9.downloader.HeadersReceived Status: ") + QString::number(status));

    // A refused answer ends the transfer here: nothing of its body is wanted.
    bool refused = false;
    if (status != 200) {
        displayError(QStringLiteral("Error accessing URL: ") + QString::number(status), address);
        refused = true;
    } else if (!Tarnkit::sameText(address, currentUpdate.lookup(QStringLiteral("u"), {}).toString())) {
        addToLog(QStringLiteral("TLUpdateEngineV9.downloader.HeadersReceived redirected to ") + quoted(address)
                 + QStringLiteral("."));
    }
    const quint64 expected = quint64(currentUpdate.lookup(QStringLiteral("c"), 0).toInt64());
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        addToLog(QString::fromUtf8(name) + QLatin1Char('\t') + QString::fromUtf8(value));
        if (refused || !Tarnkit::sameText(QString::fromUtf8(name), QStringLiteral("Content-Length")))
            continue;
        bool ok = false;
        const quint64 length = value.trimmed().toULongLong(&ok);
        if (!ok || length != expected) {
            displayError(QStringLiteral("The file size doesn't match"),
                         QStringLiteral("Please contact Tarnwell as there may be a configuration error: ") + address);
            refused = true;
        } else {
            m_downloadView.bar = ProgressBar::determinate;
            m_downloadView.barValue = 0;
            Q_EMIT downloadViewChanged();
        }
    }
    if (refused)
        endDownload(true);
}

void TLUpdateEngineV9::downloader_DataReceived(QNetworkReply* reply)
{
    if (!m_download || m_download->reply != reply || !m_download->file)
        return;
    const QByteArray chunk = reply->readAll();
    // The item states the archive's exact size: a byte more and it is not
    // the archive, whatever the server says (or leaves unsaid) of its length.
    const quint64 expected = quint64(currentUpdate.lookup(QStringLiteral("c"), 0).toInt64());
    m_download->received += quint64(chunk.size());
    if (m_download->received > expected) {
        const QString address = reply->url().toString();
        endDownload(true);
        displayError(QStringLiteral("The file size doesn't match"),
                     QStringLiteral("The download went past the %1 bytes this update states and was stopped. ")
                             .arg(expected)
                         + QStringLiteral("Please contact Tarnwell as there may be a configuration error: ") + address);
        return;
    }
    m_download->file->write(chunk);
}

void TLUpdateEngineV9::endDownload(bool removePartialFile)
{
    m_progressCalculator->setMode(kx::Timer::Mode::Off);
    isDownloading = false;
    if (!m_download)
        return;
    if (m_download->reply) {
        QObject::disconnect(m_download->reply, nullptr, this, nullptr);
        if (!m_download->reply->isFinished())
            m_download->reply->abort();
        m_download->reply->deleteLater();
    }
    if (m_download->file)
        m_download->file->close();
    if (m_download->deadline)
        m_download->deadline->setMode(kx::Timer::Mode::Off);
    // Beneath the folder held since the file was made, and only while the
    // file there is still the one the download made.
    if (removePartialFile && m_download->folder.isOpen())
        (void)kx::system::removeOwnName(m_download->folder.descriptor(), m_download->target.name(), &m_download->made);
    m_download.reset();
}

void TLUpdateEngineV9::cancelDownload()
{
    addToLog(QStringLiteral("Cancelling the download..."));
    endDownload(false);
}

void TLUpdateEngineV9::downloader_ReceivingProgressed(qint64 received, qint64 total)
{
    if (total > 0) {
        m_downloadView.barValue = double(received) / double(total) * 100.0;
        Q_EMIT downloadViewChanged();
    }
    downloadProgressCurrentValue = quint64(qMax<qint64>(received, 0));
    downloadProgressTotalSize = quint64(qMax<qint64>(total, 0));
}

void TLUpdateEngineV9::progressCalculator_Action()
{
    if (!isDownloading)
        return;
    const qint64 delta = qint64(downloadProgressCurrentValue) - qint64(downloadProgressLastValue);
    if (delta <= 0)
        return;
    const double seconds = double(m_progressCalculator->period()) / 1000.0;
    const double speed = double(delta) / seconds;
    const double remaining = double(qint64(downloadProgressTotalSize) - qint64(downloadProgressCurrentValue)) / speed;
    const QString decimals = QStringLiteral(".00");
    m_downloadView.subtitle = Tarnkit::formatBytes(downloadProgressCurrentValue, decimals) + QStringLiteral(" of ")
                              + Tarnkit::formatBytes(downloadProgressTotalSize, decimals) + QStringLiteral(" at ")
                              + Tarnkit::formatBytes(quint64(speed), decimals) + QStringLiteral("ps. ")
                              + Tarnkit::formatTimeDuration(remaining, Tarnkit::kTimeWords)
                              + QStringLiteral(" remaining...");
    downloadProgressLastValue = downloadProgressCurrentValue;
    Q_EMIT downloadViewChanged();
}

void TLUpdateEngineV9::downloader_Error(qint64 number, const QString& message)
{
    displayError(QStringLiteral("Unable to download new version"), QString::number(number) + QLatin1Char(' ') + message);
    m_progressCalculator->setMode(kx::Timer::Mode::Off);
    isDownloading = false;
}

void TLUpdateEngineV9::downloader_FileReceived(QNetworkReply* reply)
{
    const kx::FileItem file = m_download->target;
    const QString address = reply->url().toString();
    downloader_DataReceived(reply);
    if (!m_download)
        return;   // the last bytes went past the stated size
    // The file the download wrote, kept open for its quarantine mark: what
    // stands at its name by then is not marked in its place.
    const kx::FileDescriptor written(::fcntl(m_download->file->handle(), F_DUPFD_CLOEXEC, 0));
    m_download->file->close();
    m_download.reset();
    reply->deleteLater();

    isDownloading = false;
    m_progressCalculator->setMode(kx::Timer::Mode::Off);
    addToLog(QStringLiteral("File download finished, checking..."));

    QString error;
    if (!validateDownloadedFile(file, error)) {
        displayError(QStringLiteral("Unable to validate the downloaded file"), error);
        if (mode == quiet) {
            kx::system::workspace::reveal({file.nativePath()});
        } else {
            QString ignored;
            Tarnkit::moveToTrash(file, ignored);
        }
        return;
    }

    addToLog(QStringLiteral("Storing a reference to the download file"));
    setDownloadedFile(file);
    addToLog(QStringLiteral("Appending Quarantine"));
    setQuarantine(written.get(), file, address);

    m_downloadView.title = QStringLiteral("Downloaded version ") + currentUpdate.lookup(QStringLiteral("v"), {}).toString();
    m_downloadView.subtitle = QStringLiteral("Click \"Update\" when ready to install.");
    m_downloadView.mainButton = MainButton::update;
    m_downloadView.bar = ProgressBar::hidden;
    Q_EMIT downloadViewChanged();
}

void TLUpdateEngineV9::setQuarantine(int descriptor, const kx::FileItem& file, const QString& originURL)
{
    kx::quarantine::Properties properties;
    properties.agentName = Tarnkit::infoLocalizedAppName();
    properties.agentBundleIdentifier = Tarnkit::infoBundleIdentifier();
    properties.originURL = originURL;
    QString error;
    if (descriptor < 0)
        error = kx::systemErrorText(EBADF);
    if (descriptor < 0 || !kx::quarantine::setPropertiesOn(descriptor, properties, error))
        UpdateAlert::msgBoxError(QStringLiteral("Failed to Add Quarantine to ") + quoted(file.displayName()),
                                 error + QLatin1Char('\n'), QStringLiteral("TLUpdateEngineV9.downloader.FileReceived"));
}

void TLUpdateEngineV9::performUpdate(const kx::FileItem& archive)
{
    addToLog(QStringLiteral("TLUpdateEngineV9.performUpdate ") + Tarnkit::shortpath(archive.nativePath()));
    // The archive is checked once more and the system is handed a private
    // copy of the very bytes that passed: the file at the archive's own name
    // may be changed after its check by anyone who can write where it lies.
    QString refusal;
    const auto copy = stagePrivateCopy(archive, refusal);
    if (!copy && !refusal.isEmpty()) {
        UpdateAlert::msgBoxError(QStringLiteral("Unable to validate the downloaded file"), refusal,
                                 QStringLiteral("TLUpdateEngineV9.performUpdate"));
        return;
    }
    if (!copy) {
        UpdateAlert::msgBoxError(QStringLiteral("Unable to launch the update file ") + quoted(archive.name())
                                     + QStringLiteral("."),
                                 copy.error(), QStringLiteral("TLUpdateEngineV9.performUpdate"));
        return;
    }
    addToLog(QStringLiteral("TLUpdateEngineV9.performUpdate opening the checked copy ")
             + Tarnkit::shortpath(copy->nativePath()));
    if (!kx::system::workspace::open(copy->nativePath())) {
        UpdateAlert::msgBoxError(QStringLiteral("Unable to launch the update file ") + quoted(archive.name())
                                     + QStringLiteral("."),
                                 QStringLiteral("The macOS has prevented us from automatically launching this update "
                                                "file, please manually double click it to open it."),
                                 QStringLiteral("TLUpdateEngineV9.performUpdate"));
        kx::system::workspace::reveal({copy->nativePath()});
    }
    Q_EMIT hideRequested();
    isQuittingForUpdate = true;
    m_safeQuit->setMode(kx::Timer::Mode::Single);
}
