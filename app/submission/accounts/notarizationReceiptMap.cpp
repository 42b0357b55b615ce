#include "app/submission/accounts/notarizationReceiptMap.h"

#include "shared/kit/ApplicationFolders.h"

#include "platform/core/SQLiteRowSet.h"

namespace {

std::weak_ptr<notarizationReceiptMap> s_shared;

} // namespace

notarizationReceiptMap::notarizationReceiptMap(const kx::FileItem& file)
{
    if (file.isNull())
        return;
    auto database = std::make_unique<kx::SQLiteDatabase>();
    const bool existed = file.exists();
    bool opened = database->open(file.nativePath(), !existed);
    if (opened && !existed)
        opened = database->execute(QStringLiteral("CREATE TABLE map ( id TEXT PRIMARY KEY, display TEXT );"));
    if (!opened) {
        fail(*database);
        return;
    }
    m_database = std::move(database);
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

void notarizationReceiptMap::addRecord(const QString& id, const QString& display)
{
    if (!m_database)
        return;
    if (!m_database->execute(QStringLiteral("INSERT INTO map (id, display) VALUES (?, ?)"), {kx::Variant(id), kx::Variant(display)}))
        fail(*m_database);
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
    while (!rows->atEnd()) {
        display = rows->column(QStringLiteral("display")).toString();
        rows->moveNext();
    }
    rows->close();
    return display;
}

kx::FileItem notarizationReceiptMap::defaultReceiptLocation()
{
    const kx::FileItem folder = Tarnkit::folderAppSupport();
    return folder.isNull() ? kx::FileItem() : folder.child(QStringLiteral("receiptDatabase.sqlite"));
}

std::shared_ptr<notarizationReceiptMap> notarizationReceiptMap::sharedDatabase()
{
    if (auto live = s_shared.lock())
        return live;
    auto map = std::make_shared<notarizationReceiptMap>(defaultReceiptLocation());
    s_shared = map;
    return map;
}
