#include "platform/system/Workspace.h"

#include "platform/core/RecordLine.h"

#include "platform/system/OwnFile.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/RecordSeal.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"
#include "platform/system/URLDelivery.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::system::workspace {

namespace {

// KX_WORKSPACE_LAUNCH=0 keeps this machine's desktop out of it: test runs
// record what would open and open nothing.
void launch(const QString& argument)
{
    if (qgetenv("KX_WORKSPACE_LAUNCH") == "0")
        return;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        QProcess::startDetached(opener, {argument});
}

bool looksLikeUrl(const QString& text)
{
    const QUrl url(text);
    return !text.startsWith('/') && url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

// Info.plists larger than this are not read for the few keys taken here.
constexpr qint64 kMaxInfoPlistBytes = 8 * 1024 * 1024;

// A big-endian unsigned number of `size` bytes (1 to 8) at `at`, or none
// when it does not lie inside `bytes`.
std::optional<quint64> bigEndian(const QByteArray& bytes, quint64 at, int size)
{
    if (size < 1 || size > 8 || at > quint64(bytes.size()) || quint64(bytes.size()) - at < quint64(size))
        return std::nullopt;
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(qsizetype(at) + i));
    return value;
}

// The top dictionary's string and Boolean entries of a binary property list
// ("bplist00"). Only that one level is read: each key and value is one object
// looked up through the offset table, every offset and count checked against
// the file, so no input makes it loop, recurse or read outside the bytes.
QHash<QString, QString> binaryTopLevelEntries(const QByteArray& bytes)
{
    QHash<QString, QString> entries;
    constexpr int kTrailer = 32;
    if (bytes.size() < 8 + kTrailer || !bytes.startsWith("bplist00"))
        return entries;
    const quint64 trailer = quint64(bytes.size()) - kTrailer;
    const int offsetSize = quint8(bytes.at(qsizetype(trailer) + 6));
    const int refSize = quint8(bytes.at(qsizetype(trailer) + 7));
    const auto objects = bigEndian(bytes, trailer + 8, 8);
    const auto top = bigEndian(bytes, trailer + 16, 8);
    const auto table = bigEndian(bytes, trailer + 24, 8);
    if (!objects || !top || !table || *top >= *objects || offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8
        || *table >= trailer || *objects > (trailer - *table) / quint64(offsetSize))
        return entries;
    const auto objectAt = [&](quint64 index) -> std::optional<quint64> {
        if (index >= *objects)
            return std::nullopt;
        const auto offset = bigEndian(bytes, *table + index * quint64(offsetSize), offsetSize);
        if (!offset || *offset < 8 || *offset >= *table)
            return std::nullopt;
        return offset;
    };
    // An object's marker and count; the count follows as an integer object
    // when the marker's low half is 15. `next` is where its contents begin.
    const auto header = [&](quint64 at, quint64& count, quint64& next) -> std::optional<quint8> {
        const auto marker = bigEndian(bytes, at, 1);
        if (!marker)
            return std::nullopt;
        count = *marker & 0x0F;
        next = at + 1;
        if (count == 0x0F && (*marker >> 4) != 0) {
            const auto integer = bigEndian(bytes, next, 1);
            if (!integer || (*integer >> 4) != 0x1 || (*integer & 0x0F) > 3)
                return std::nullopt;
            const int size = 1 << (*integer & 0x0F);
            const auto value = bigEndian(bytes, next + 1, size);
            if (!value)
                return std::nullopt;
            count = *value;
            next += 1 + quint64(size);
        }
        // The contents lie before the offset table.
        if (next > *table)
            return std::nullopt;
        return quint8(*marker);
    };
    // A string object (ASCII or UTF-16), or with `booleans` a Boolean too
    // ("true", "false").
    const auto valueAt = [&](quint64 index, bool booleans) -> std::optional<QString> {
        const auto at = objectAt(index);
        if (!at)
            return std::nullopt;
        quint64 count = 0;
        quint64 next = 0;
        const auto marker = header(*at, count, next);
        if (!marker)
            return std::nullopt;
        if (booleans && (*marker == 0x08 || *marker == 0x09))
            return QString::fromLatin1(*marker == 0x09 ? "true" : "false");
        const quint64 unit = (*marker >> 4) == 0x5 ? 1 : (*marker >> 4) == 0x6 ? 2 : 0;
        if (unit == 0 || count > (*table - next) / unit)
            return std::nullopt;
        // Bytes above 127 in a one-byte string are read as UTF-8, as the
        // program's property-list reader reads them: both give one identifier.
        // Like it, this keeps a U+FEFF at the start as part of the string
        // (QString::fromUtf8 would drop it as a byte order mark) and reads
        // each string whole.
        if (unit == 1) {
            QStringDecoder decoder(QStringDecoder::Utf8,
                                   QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
            return QString(decoder(QByteArrayView(bytes.constData() + next, qsizetype(count))));
        }
        QString text;
        text.reserve(qsizetype(count));
        for (quint64 i = 0; i < count; ++i)
            text.append(QChar(char16_t(*bigEndian(bytes, next + 2 * i, 2))));
        return text;
    };
    quint64 count = 0;
    quint64 next = 0;
    const auto at = objectAt(*top);
    const auto marker = at ? header(*at, count, next) : std::nullopt;
    if (!marker || (*marker >> 4) != 0xD || count > (*table - next) / (2 * quint64(refSize)))
        return entries;
    for (quint64 i = 0; i < count; ++i) {
        const auto keyRef = bigEndian(bytes, next + i * quint64(refSize), refSize);
        const auto valueRef = bigEndian(bytes, next + (count + i) * quint64(refSize), refSize);
        const auto key = keyRef ? valueAt(*keyRef, false) : std::nullopt;
        const auto value = valueRef ? valueAt(*valueRef, true) : std::nullopt;
        if (key && value)
            entries.insert(*key, value->trimmed());
    }
    return entries;
}

} // namespace

QHash<QString, QString> infoPlistEntries(const QByteArray& bytes)
{
    QHash<QString, QString> entries;
    if (bytes.startsWith("bplist"))
        return binaryTopLevelEntries(bytes);
    QXmlStreamReader xml(bytes);
    int depth = 0;
    QString key;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Only the entries of the top dictionary (plist > dict > key) count.
            if (depth != 3)
                continue;
            const auto name = xml.name();
            if (name == QLatin1String("key")) {
                key = xml.readElementText();
                --depth;
            } else if (!key.isNull()) {
                if (name == QLatin1String("string")) {
                    entries.insert(key, xml.readElementText().trimmed());
                    --depth;
                } else if (name == QLatin1String("true") || name == QLatin1String("false")) {
                    entries.insert(key, name.toString());
                }
                key = QString();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return entries;
}

namespace {

QHash<QString, QString> topLevelEntries(const QString& bundle)
{
    QFile file(bundle + "/Contents/Info.plist");
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxInfoPlistBytes)
        return {};
    return infoPlistEntries(file.readAll());
}

QString bundleIdentifierOf(const QString& bundle)
{
    return topLevelEntries(bundle).value(QStringLiteral("CFBundleIdentifier"));
}

bool plistTrue(const QString& value)
{
    return value == QLatin1String("true") || value == QLatin1String("1")
           || value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

// The start time of a process in clock ticks since boot (field 22 of its
// stat line, counted after the command's closing parenthesis); -1 unknown.
qint64 startTicks(const QString& procEntry)
{
    QFile file(procEntry + "/stat");
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = file.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Fields after the command start at field 3 (the state).
    return fields.size() > 19 ? fields.at(19).toLongLong() : -1;
}

} // namespace

void record(const QString& action, const QStringList& arguments)
{
    appendRecordLine("KX_WORKSPACE_RECORD",
                     QJsonObject{{QStringLiteral("action"), action}, {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}});
}

void reveal(const QStringList& paths)
{
    record(kReveal, paths);
    QStringList folders;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString folder = info.isDir() && !info.isSymLink() ? info.absoluteFilePath() : info.absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders)
        launch(folder);
}

Expected<void> open(const QString& pathOrUrl)
{
    if (!looksLikeUrl(pathOrUrl)) {
        const QString path = QUrl(pathOrUrl).isLocalFile() ? QUrl(pathOrUrl).toLocalFile() : pathOrUrl;
        if (!QFileInfo::exists(path))
            return unexpected(QStringLiteral("The file \"%1\" does not exist.").arg(path));
    }
    record(kOpen, {pathOrUrl});
    // Our own scheme goes to the running program (or the one that handles it),
    // never to the desktop's opener.
    if (QUrl(pathOrUrl).scheme().compare(QLatin1String("kx4"), Qt::CaseInsensitive) == 0)
        return delivery::openURL(pathOrUrl);
    launch(pathOrUrl);
    return {};
}

Expected<void> openWithApplication(const QStringList& files, const QString& application)
{
    if (!QFileInfo(application).isDir())
        return unexpected(QStringLiteral("The application \"%1\" cannot be found.").arg(application));
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            return unexpected(QStringLiteral("The file \"%1\" does not exist.").arg(file));
    }
    record(kOpenWithApplication, QStringList{application} + files);
    // A macOS application cannot run here; the files open with their own handlers.
    for (const QString& file : files)
        launch(file);
    return {};
}

namespace {

std::function<QList<qint64>()>& processSource()
{
    static std::function<QList<qint64>()> source;
    return source;
}

QList<qint64> everyProcess()
{
    QList<qint64> pids;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (number)
            pids << pid;
    }
    return pids;
}

} // namespace

void setProcessSource(std::function<QList<qint64>()> source)
{
    processSource() = std::move(source);
}

QList<RunningApplication> runningApplications()
{
    static const QRegularExpression inBundle(QStringLiteral("^(/.*\\.app)/Contents/MacOS/[^/]+$"));
    const uid_t me = ::getuid();
    QList<RunningApplication> found;
    const QList<qint64> pids = processSource() ? processSource()() : everyProcess();
    for (const qint64 pid : pids) {
        const QString entry = QStringLiteral("/proc/") + QString::number(pid);
        struct stat status {};
        if (::stat(QFile::encodeName(entry).constData(), &status) != 0 || status.st_uid != me)
            continue;
        // A program whose file was replaced or removed reads "... (deleted)" and is passed over.
        const QRegularExpressionMatch match = inBundle.match(QFileInfo(entry + "/exe").symLinkTarget());
        if (!match.hasMatch())
            continue;
        RunningApplication app;
        app.processIdentifier = pid;
        app.bundlePath = match.captured(1);
        app.startTicks = startTicks(entry);
        found << app;
    }
    std::sort(found.begin(), found.end(), [](const RunningApplication& a, const RunningApplication& b) {
        return a.startTicks != b.startTicks ? a.startTicks < b.startTicks : a.processIdentifier < b.processIdentifier;
    });
    QList<RunningApplication> apps;
    QSet<QString> seen;
    for (RunningApplication& app : found) {
        if (seen.contains(app.bundlePath))
            continue;
        seen.insert(app.bundlePath);
        const QHash<QString, QString> info = topLevelEntries(app.bundlePath);
        app.bundleIdentifier = info.value(QStringLiteral("CFBundleIdentifier"));
        app.activationPolicy = plistTrue(info.value(QStringLiteral("LSBackgroundOnly"))) ? 2
                               : plistTrue(info.value(QStringLiteral("LSUIElement")))    ? 1
                                                                                         : 0;
        apps << app;
    }
    return apps;
}

namespace {

constexpr char kChoiceKind[] = "chosen-application";

// Why a folder on the way to a program that may be run (a place, a folder
// in it, the bundle) could be someone else's doing: a link, not root's nor
// this user's, or open to others' writes. Group writes are let through only
// in a folder of root's in the administrators' group, as /Applications is.
QString notClosed(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("is a link");
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("is no folder");
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    if (status.st_mode & S_IWOTH)
        return QStringLiteral("may be written by others");
    if ((status.st_mode & S_IWGRP) && !(status.st_uid == 0 && (status.st_gid == 0 || status.st_gid == 80)))
        return QStringLiteral("may be written by its group");
    return {};
}

bool closedOrSaid(const QString& path)
{
    const QString why = notClosed(path);
    if (why.isEmpty())
        return true;
    StateRoot::sayOnce(u'"' + path + QStringLiteral("\" ") + why + QStringLiteral(": no application is taken from it."));
    return false;
}

// A bundle identifier as a file name: letters, digits, dots and hyphens.
bool plainIdentifier(const QString& identifier)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.-]{0,254}$"));
    return plain.match(identifier).hasMatch() && !identifier.contains(QLatin1String(".."));
}

QString userApplications()
{
    return folders::home() + QStringLiteral("/Applications");
}

// The bundles of `bundleIdentifier` in `place` (one level of sub-folders),
// each reached through folders closed to others.
QStringList applicationsIn(const QString& place, const QString& bundleIdentifier, bool firstOnly)
{
    QStringList found;
    struct stat status {};
    if (::lstat(QFile::encodeName(place).constData(), &status) != 0 || !closedOrSaid(place))
        return found;
    QStringList candidates;
    const QDir folder(place);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0) {
            candidates << entry.absoluteFilePath();
        } else if (notClosed(entry.absoluteFilePath()).isEmpty()) {
            for (const QFileInfo& inner :
                 QDir(entry.absoluteFilePath()).entryInfoList({"*.app"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                candidates << inner.absoluteFilePath();
        }
    }
    for (const QString& candidate : candidates) {
        if (bundleIdentifierOf(candidate).compare(bundleIdentifier, Qt::CaseInsensitive) != 0)
            continue;
        if (!closedOrSaid(candidate) || !closedOrSaid(candidate + QStringLiteral("/Contents")))
            continue;
        found << candidate;
        if (firstOnly)
            return found;
    }
    return found;
}

// The system's places, then ~/Applications where `withUserFolder` holds or
// the person chose it for this identifier.
QStringList applicationsWith(const QString& bundleIdentifier, bool firstOnly, bool withUserFolder)
{
    QStringList found;
    if (bundleIdentifier.isEmpty())
        return found;
    QStringList places{folders::applications(), folders::systemPath("/System/Applications")};
    if (withUserFolder || userApplicationsChosen(bundleIdentifier))
        places << userApplications();
    for (const QString& place : places) {
        found << applicationsIn(place, bundleIdentifier, firstOnly);
        if (firstOnly && !found.isEmpty())
            return found;
    }
    return found;
}

} // namespace

bool userApplicationsChosen(const QString& bundleIdentifier)
{
    if (!plainIdentifier(bundleIdentifier))
        return false;
    const Expected<HeldFolder, StateRoot::Fault> folder = StateRoot::open(StatePlace::ChosenApplications, false);
    if (!folder)
        return false;
    const QByteArray name = QFile::encodeName(bundleIdentifier.toLower());
    const Expected<OwnFile, NotOwnFile> file = openOwnFile(folder->descriptor(), name);
    if (!file || file->status.st_size > 4096)
        return false;
    const Expected<QByteArray> bytes = file->readWhole(file->status.st_size);
    const Expected<RecordSeal> seal = RecordSeal::open();
    if (!bytes || !seal)
        return false;
    const Expected<QByteArray> body = seal->opened(kChoiceKind, *bytes);
    return body && *body == name + '\n';
}

Expected<void> chooseUserApplications(const QString& bundleIdentifier)
{
    if (!plainIdentifier(bundleIdentifier))
        return unexpected(u'"' + bundleIdentifier + QStringLiteral("\" is no bundle identifier"));
    const Expected<HeldFolder, StateRoot::Fault> folder = StateRoot::open(StatePlace::ChosenApplications);
    if (!folder)
        return unexpected(folder.error().line);
    const Expected<RecordSeal> seal = RecordSeal::open();
    if (!seal)
        return unexpected(seal.error());
    const QByteArray name = QFile::encodeName(bundleIdentifier.toLower());
    const Expected<OwnWriteFile> written =
        writeOwnFile(folder->descriptor(), QString::fromLatin1(name), seal->sealed(kChoiceKind, name + '\n'), 0600);
    if (!written)
        return unexpected(written.error());
    return {};
}

QString applicationInUserFolder(const QString& bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        return {};
    const QStringList found = applicationsIn(userApplications(), bundleIdentifier, true);
    return found.isEmpty() ? QString() : found.first();
}

QString applicationForBundleIdentifier(const QString& bundleIdentifier)
{
    const QStringList found = applicationsWith(bundleIdentifier, true, false);
    return found.isEmpty() ? QString() : found.first();
}

QStringList applicationsForBundleIdentifier(const QString& bundleIdentifier, const QString& runningCopy)
{
    QStringList found = applicationsWith(bundleIdentifier, false, true);
    if (!runningCopy.isEmpty()) {
        const QString own = QFileInfo(runningCopy).absoluteFilePath();
        const QString ownFile = QFileInfo(own).canonicalFilePath();
        const bool listed = std::any_of(found.begin(), found.end(),
                                        [&ownFile](const QString& path) { return QFileInfo(path).canonicalFilePath() == ownFile; });
        if (!listed)
            found << own;
    }
    return found;
}

} // namespace kx::system::workspace
