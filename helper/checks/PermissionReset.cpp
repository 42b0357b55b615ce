#include "helper/checks/PermissionReset.h"

#include "helper/checks/PosixPathEscaping.h"
#include "helper/run/BundleWrites.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/AtOnce.h"
#include "platform/core/LeafLookup.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/core/SQLiteStatement.h"
#include "platform/core/Shell.h"
#include "shared/document/kxErrorObject.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace kxhelper::checks {

namespace {

const QString kKey = QStringLiteral("permissionsReset");
const QString kResetHelpPage = QStringLiteral("troubleshooting/issuesModifyingBundle.html");
const QString kChmod = QStringLiteral("/bin/chmod");
const QString kRowsOfMode = QStringLiteral("FROM files WHERE action < 7 AND permissions = ?");
const QString kRowsOfModes = QStringLiteral("FROM files WHERE action < 7 AND permissions IN (?, ?)");

// Whole numbers with the system's digit grouping and no leading zeros.
QString grouped(qint64 number)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(number);
}

// The paths chmod is given. chmod follows a symbolic link to what it names,
// which may lie outside the bundle; the link's own mode means nothing, and
// what it names inside the bundle has a row of its own: links are left out.
// chmod walks each path, and a link on its way that leads out of the bundle
// would take it there, so a path given holds none; an item reached only
// through such a link is left out and named in the log.
// With `mode` set, an item that has that mode already is left out as well:
// the status read that tells a link also tells its mode, so that chmod does
// not read each item's status again only to leave it as it is.
//
// What is learnt of each item is learnt for all the items given at once
// (an empty path is passed over), and told page by page afterwards: nothing
// the reset does changes a link or another item's place, and a folder is
// then walked down to once for the items given, not once for each page it
// has items in.
struct Looked {
    enum Kind : char { kChange, kLink, kHasMode, kNone };
    std::vector<char> kinds;
    // The answers of the items looked for beneath the bundle.
    QList<kx::Expected<QString>> within;
    // Where each item's answer in `within` stands; -1 for a link, no path,
    // or an item that has its mode in a folder found beneath the bundle.
    std::vector<qsizetype> at;
    QString unwritable;
};

// Whether an item of this kind is looked for beneath the bundle: every item
// but a link, and but a row without a path.
bool lookedFor(char kind)
{
    return kind == Looked::kChange || kind == Looked::kHasMode;
}

Looked lookAt(halvaneProcessor& hv, const QStringList& paths, std::optional<mode_t> mode)
{
    // Runs of neighbouring items are looked at a few at once, each from its
    // folder held open rather than by a walk of its whole path.
    constexpr qsizetype kRun = 64;
    Looked looked;
    looked.kinds.assign(std::size_t(paths.size()), Looked::kChange);
    kx::forEachAtOnce((paths.size() + kRun - 1) / kRun, [&](qsizetype run) {
        kx::LeafLookup lookup;
        QByteArray leaf;
        const qsizetype end = std::min(paths.size(), (run + 1) * kRun);
        for (qsizetype i = run * kRun; i < end; ++i) {
            if (paths[i].isEmpty()) {
                looked.kinds[std::size_t(i)] = Looked::kNone;
                continue;
            }
            const QByteArray native = QFile::encodeName(paths[i]);
            const int folder = lookup.folderOf(native, leaf);
            struct stat info {};
            const bool known = folder >= 0 ? ::fstatat(folder, leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                                           : ::lstat(native.constData(), &info) == 0;
            if (known && S_ISLNK(info.st_mode))
                looked.kinds[std::size_t(i)] = Looked::kLink;
            else if (known && mode && (info.st_mode & 07777) == *mode)
                looked.kinds[std::size_t(i)] = Looked::kHasMode;
        }
    });
    looked.at.assign(std::size_t(paths.size()), -1);
    if (std::none_of(looked.kinds.begin(), looked.kinds.end(), lookedFor))
        return looked;
    auto writes = hv.bundleWrites();
    if (!writes) {
        looked.unwritable = writes.error();
        for (qsizetype i = 0; i < paths.size(); ++i)
            if (lookedFor(looked.kinds[std::size_t(i)]))
                looked.at[std::size_t(i)] = 0;
        return looked;
    }
    // An item is looked for beneath the bundle so that one reached through a
    // link leading out is named. One that has its mode already goes to no
    // chmod and is looked for only for that; its own name is no link (nor "."
    // or ".."), so its folder's answer is its answer: one such item of each
    // folder is asked, and the others of a folder only once that one is
    // refused.
    const auto folderOf = [&](qsizetype i) { return QStringView(paths[i]).left(paths[i].lastIndexOf(u'/') + 1); };
    const auto namedInItsFolder = [&](qsizetype i) {
        const QStringView name = QStringView(paths[i]).sliced(folderOf(i).size());
        return name != u"." && name != u"..";
    };
    QStringList asked;
    asked.reserve(paths.size());
    QHash<QStringView, qsizetype> firstOfFolder;
    std::vector<qsizetype> others;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const char kind = looked.kinds[std::size_t(i)];
        if (kind == Looked::kHasMode && namedInItsFolder(i)) {
            const QStringView folder = folderOf(i);
            if (firstOfFolder.contains(folder)) {
                others.push_back(i);
                continue;
            }
            firstOfFolder.insert(folder, i);
        } else if (!lookedFor(kind)) {
            continue;
        }
        looked.at[std::size_t(i)] = asked.size();
        asked << paths[i];
    }
    looked.within = (*writes)->pathsWithin(asked);
    QStringList again;
    for (const qsizetype i : others) {
        const qsizetype first = firstOfFolder.value(folderOf(i));
        if (looked.within[looked.at[std::size_t(first)]])
            continue;
        looked.at[std::size_t(i)] = looked.within.size() + again.size();
        again << paths[i];
    }
    if (!again.isEmpty())
        looked.within += (*writes)->pathsWithin(again);
    return looked;
}

// The paths of items [first, end) that go to chmod, what is to be said of
// the others told on the way, in their order.
QStringList pathsForChmod(halvaneProcessor& hv, const Looked& looked, qsizetype first, qsizetype end)
{
    QStringList given;
    given.reserve(end - first);
    for (qsizetype i = first; i < end; ++i) {
        const qsizetype at = looked.at[std::size_t(i)];
        if (at < 0)
            continue;
        if (!looked.unwritable.isEmpty()) {
            hv.run.printMessage(kKey, looked.unwritable);
            continue;
        }
        const kx::Expected<QString>& within = looked.within[at];
        if (!within)
            hv.run.printMessage(kKey, within.error());
        else if (looked.kinds[std::size_t(i)] != Looked::kHasMode)
            given << *within;
    }
    return given;
}

QStringList pathsForChmod(halvaneProcessor& hv, const QStringList& paths)
{
    return pathsForChmod(hv, lookAt(hv, paths, std::nullopt), 0, paths.size());
}

QString failureMessage(const QString& mode)
{
    return QStringLiteral("Failed to reset permissions ") + mode;
}

} // namespace

int PermissionReset::runChmod(kx::Shell& shell, const QString& mode, const QStringList& paths)
{
    shell.execute(kChmod, QStringList{mode} + paths);
    return shell.exitCode();
}

QString PermissionReset::chmodText(const QString& mode, const QStringList& paths)
{
    QStringList escaped;
    escaped.reserve(paths.size());
    for (const QString& path : paths)
        escaped << escapePOSIXPath(path);
    return kChmod + QLatin1Char(' ') + mode + QLatin1Char(' ') + escaped.join(QLatin1Char(' '));
}

namespace {

// The rows of one mode in the order of their ids, read a page at a time as
// the reset reaches them: only one page's paths are held, whatever the size
// of the bundle. Each row's path is empty for a row without a name: it still
// takes its place in its page.
class RowsOfMode {
public:
    RowsOfMode(halvaneProcessor& hv, const QString& mode)
        : m_hv(hv), m_rows(*hv.data, QStringLiteral("SELECT parentPath, name ") + kRowsOfMode + QStringLiteral(" ORDER BY id"))
    {
        m_rows.bind(1, mode);
    }

    // The paths of the next `count` rows (fewer at the end); none when the
    // read failed.
    std::optional<QStringList> next(qsizetype count)
    {
        QStringList paths;
        paths.reserve(count);
        while (paths.size() < count && m_rows.next()) {
            const QByteArrayView name = m_rows.text(1);
            QString path;
            if (!name.isEmpty()) {
                // Decoded into its own string in one piece: a text of n bytes
                // of UTF-8 is at most n characters.
                const QByteArrayView parent = m_rows.text(0);
                path.resize(m_hv.rootPath.size() + parent.size() + name.size());
                QChar* end = std::copy(m_hv.rootPath.cbegin(), m_hv.rootPath.cend(), path.data());
                end = m_decoder.appendToBuffer(m_decoder.appendToBuffer(end, parent), name);
                path.truncate(end - path.constData());
            }
            paths.append(path);
        }
        if (paths.size() < count && m_hv.data->hasError())
            return std::nullopt;
        return paths;
    }

private:
    halvaneProcessor& m_hv;
    kx::SQLiteStatement m_rows;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

} // namespace

void PermissionReset::permissionsReset2()
{
    // Both modes' rows are counted in one pass over the table, before either
    // is reset (nothing here changes the rows); each mode's rows are then
    // read a few pages at a time and dealt with a page at a time: the pages
    // a read per page would give.
    const QString modes[] = {QStringLiteral("755"), QStringLiteral("644")};
    // Counted without a grouping, which would sort every row's mode first.
    std::optional<qint64> rowsOfMode[2];
    if (const auto counts = m_hv.data->select(QStringLiteral("SELECT count(*), sum(permissions = ?) ") + kRowsOfModes,
                                              {modes[0], modes[0], modes[1]});
        counts && !counts->atEnd()) {
        rowsOfMode[0] = counts->columnAt(1).toInt64(); // NULL, read as 0, when there are none
        rowsOfMode[1] = counts->columnAt(0).toInt64() - *rowsOfMode[0];
    }
    kx::Shell shell;
    resetMode(shell, modes[0], 0755, rowsOfMode[0]);
    resetMode(shell, modes[1], 0644, rowsOfMode[1]);
}

void PermissionReset::resetMode(kx::Shell& shell, const QString& mode, mode_t bits, std::optional<qint64> rows)
{
    const kxhelper::HelperRun& run = m_hv.run;
    const auto failed = [&] { m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.permissionsReset2"), {}); };
    if (!rows) {
        failed();
        return;
    }
    const qint64 total = *rows;
    if (total == 0) {
        run.printMessage(kKey, QStringLiteral("Found No files for permissions \"") + mode + QStringLiteral("\" count: 0."));
        return;
    }
    run.printMessage(kKey, QStringLiteral("Found ") + grouped(total) + QLatin1Char(' ')
                               + (total == 1 ? QStringLiteral("item") : QStringLiteral("items"))
                               + QStringLiteral(" which should have the permissions ") + mode);

    // The rows are read and looked at a few pages at once, as they are
    // reached: the items of neighbouring pages share folders, and a folder
    // is walked down to once for the pages read together.
    RowsOfMode reading(m_hv, mode);
    QStringList read;
    Looked looked;
    qint64 readFrom = 0;
    for (qint64 offset = 0; offset < total;) {
        const qint64 size = std::min<qint64>(total - offset, kPageSize);
        if (offset == readFrom + read.size()) {
            std::optional<QStringList> next = reading.next(std::min<qint64>(total - offset, kPagesReadAtOnce * kPageSize));
            if (!next) {
                failed();
                return;
            }
            readFrom = offset;
            read = std::move(*next);
            looked = lookAt(m_hv, read, bits);
        }
        if (total > kPageSize)
            run.printMessage(kKey, QStringLiteral("Processing ") + grouped(size) + QStringLiteral(" entries from ")
                                       + grouped(offset) + QStringLiteral(" to ") + grouped(offset + size));

        // Every row read moves the page on, named or not.
        const qint64 first = offset - readFrom;
        offset += size;
        const QStringList paths = pathsForChmod(m_hv, looked, first, std::min<qint64>(first + size, read.size()));
        if (paths.isEmpty() || runChmod(shell, mode, paths) == 0)
            continue;

        run.printMessage(kKey, QStringLiteral("Failed to process items in one go, switching to single file mode (slower)."));
        if (run.options.listCodeSigning)
            run.printMessage(kKey, kChmod + QLatin1Char(' ') + mode);
        for (const QString& path : paths) {
            const int exitCode = runChmod(shell, mode, {path});
            if (exitCode == 0)
                continue;
            kxErrorObject::printError(exitCode, kResetHelpPage, failureMessage(mode),
                                      QStringLiteral("Code ") + QString::number(exitCode) + QStringLiteral(" message \"")
                                          + shell.result() + QStringLiteral("\"."),
                                      escapePOSIXPath(path));
        }
    }
}

void PermissionReset::permissionsReset()
{
    kx::Shell shell;
    const kxhelper::HelperRun& run = m_hv.run;
    for (const QString& mode : {QStringLiteral("644"), QStringLiteral("755")}) {
        auto rows = m_hv.data->select(QStringLiteral("SELECT * ") + kRowsOfMode + QStringLiteral(" ORDER BY id"),
                                      {mode});
        if (!rows) {
            m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.permissionsReset"), {});
            continue;
        }
        QStringList named;
        for (; !rows->atEnd(); rows->moveNext()) {
            const QString name = rows->column(QStringLiteral("name")).toString();
            if (name.trimmed().isEmpty())
                continue;
            named << m_hv.rootPath + rows->column(QStringLiteral("parentPath")).toString() + name;
        }
        rows->close();
        const QStringList paths = pathsForChmod(m_hv, named);
        if (paths.isEmpty())
            continue;

        const int exitCode = runChmod(shell, mode, paths);
        const QString output = shell.result().remove(m_hv.rootPath).trimmed();
        run.printMessage(kKey, mode + QStringLiteral(" - ") + QString::number(exitCode) + QLatin1Char(' ')
                                   + QString::number(paths.size()) + QStringLiteral(" items ") + output);
        if (exitCode == 0)
            continue;
        if (run.options.listCodeSigning)
            run.printMessage(kKey, chmodText(mode, paths).remove(m_hv.rootPath).trimmed());
        kxErrorObject::printError(exitCode, kResetHelpPage, failureMessage(mode),
                                  QStringLiteral("Code ") + QString::number(exitCode) + QStringLiteral(" message \"")
                                      + shell.result() + QStringLiteral("\"."),
                                  m_hv.rootPath);
    }
}

} // namespace kxhelper::checks
