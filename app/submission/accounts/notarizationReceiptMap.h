// The map from a notarization request's identifier to a short text naming the
// archive that was submitted, kept in one SQLite file per user so the history
// can name requests that Apple reports by identifier alone. Values are always
// bound, never spliced into SQL. A map without a connection (no folder, a file
// that cannot be opened) records and finds nothing and keeps the reason in
// `error`; none of its failures raises.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/SQLiteDatabase.h"

#include <QString>

#include <memory>

class notarizationReceiptMap {
public:
    explicit notarizationReceiptMap(const kx::FileItem& file);
    virtual ~notarizationReceiptMap();

    virtual void addRecord(const QString& id, const QString& display);
    // The display text of the identifier; empty when none is stored.
    virtual QString lookup(const QString& id);

    bool hasConnection() const { return m_database != nullptr; }
    QString error;

    // "receiptDatabase.sqlite" in the program's Application Support folder.
    static kx::FileItem defaultReceiptLocation();
    // The live instance while anyone holds it, else a new one over the default file.
    static std::shared_ptr<notarizationReceiptMap> sharedDatabase();

private:
    void fail(const kx::SQLiteDatabase& database);
    std::unique_ptr<kx::SQLiteDatabase> m_database;
};
