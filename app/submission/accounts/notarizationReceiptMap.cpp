/*
 * Keeps a small SQLite table of request identifiers and display texts in memory and mirrors it to
 * one file. The constructor loads the file's bytes, or creates the table and writes it at once
 * when there is no file. A new record then changes the table in memory and save writes the whole
 * database out again, while lookup reads memory only. Failures end up as text in the error field.
 */
#include "app/submission/accounts/notarizationReceiptMap.h"

#include "platform/core/RegularFileOpen.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/StateRoot.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Weak, so the map lives only as long as a caller holds it; after that, the next sharedDatabase
// call reads the file afresh.
std::weak_ptr<notarizationReceiptMap> s_shared;

} // namespace

// The connection is kept only when loading, opening and, for a new file, the first save have
// succeeded. On an early return m_database stays null, which addRecord and lookup test first.
notarizationReceiptMap::notarizationReceiptMap(std::shared_ptr<const kx::system::HeldFolder> folder, const QString& name)
    : m_folder(std::move(folder)), m_name(name)
{
    if (!m_folder || !m_folder->isOpen())
        return;
    QByteArray bytes;
    bool existed = false;
    if (!load(bytes, existed))
        return;
    auto database = std::make_unique<kx::SQLiteDatabase>();
    bool opened = database->openFromBytes(bytes);
    if (opened && !existed)
        opened = database->execute(QStringLiteral("CREATE TABLE map ( id TEXT PRIMARY KEY, display TEXT );"));
    if (!opened) {
        fail(*database);
        return;
    }
    m_database = std::move(database);
    // A new table is written at once, so a place that can't be written shows up here as a map
    // without a connection and not at the first record.
    if (!existed && !save())
        m_database.reset();
}

bool notarizationReceiptMap::load(QByteArray& bytes, bool& existed)
{
    QFile file;
    QString reason;
    struct stat status {};
    existed = kx::openRegularFileBeneath(m_folder->descriptor(), m_name, file, reason, &status);
    if (!existed) {
        // A missing file is no failure: bytes stay empty, existed is false and the constructor
        // creates the table. errno must be tested right after the open, before another call can
        // change it.
        if (errno == ENOENT)
            return true;
        error = m_folder->path() + u'/' + m_name + QStringLiteral(": ") + reason;
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = m_folder->path() + u'/' + m_name + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool notarizationReceiptMap::save()
{
    const QByteArray bytes = m_database->serialized();
    // An empty image counts as a failure, so the file is never replaced by an empty one.
    if (bytes.isEmpty()) {
        fail(*m_database);
        return false;
    }
    if (const auto written = kx::system::writeOwnFile(m_folder->descriptor(), m_name, bytes, 0644); !written) {
        error = m_folder->path() + u'/' + written.error();
        return false;
    } else if (written->name != m_name) {
        // Something not the user's own file took the name since it was read.
        error = m_folder->path() + u'/' + m_name + QStringLiteral(" could not be written; the records went to ")
                + written->name;
        return false;
    }
    return true;
}

notarizationReceiptMap::~notarizationReceiptMap()
{
    if (m_database)
        m_database->close();
}

void notarizationReceiptMap::fail(const kx::SQLiteDatabase& database)
{
    error = QString::number(database.errorCode()) + u' ' + database.errorMessage();
}

// The id is the primary key, so a second insert of the same id fails: the first display text
// stays, error is set and the file isn't rewritten.
void notarizationReceiptMap::addRecord(const QString& id, const QString& display)
{
    if (!m_database)
        return;
    if (!m_database->execute(QStringLiteral("INSERT INTO map (id, display) VALUES (?, ?)"), {kx::Variant(id), kx::Variant(display)}))
        fail(*m_database);
    else
        save();
}

QString notarizationReceiptMap::lookup(const QString& id)
{
    if (!m_database)
        return {};
    auto rows = m_database->select(QStringLiteral("SELECT display FROM map WHERE id = ?"), {kx::Variant(id)});
    if (!rows) {
        error = QStringLiteral("Oh crap!");
        return {};
    }
    QString display;
    // The primary key allows at most one match; without one the loop doesn't run and the text
    // stays empty.
    while (!rows->atEnd()) {
        display = rows->column(QStringLiteral("display")).toString();
        rows->moveNext();
    }
    rows->close();
    return display;
}

std::shared_ptr<notarizationReceiptMap> notarizationReceiptMap::sharedDatabase()
{
    if (auto live = s_shared.lock())
        return live;
    // The program's own folder in Application Support, held through the
    // state root; none when it cannot be used (the root has said why).
    std::shared_ptr<const kx::system::HeldFolder> folder;
    if (auto held = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport))
        folder = std::make_shared<const kx::system::HeldFolder>(std::move(*held));
    auto map = std::make_shared<notarizationReceiptMap>(std::move(folder), QString::fromLatin1(kReceiptFileName));
    s_shared = map;
    return map;
}
