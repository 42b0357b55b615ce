// The map from a notarization request's identifier to a short text naming the
// archive that was submitted, kept in one SQLite file per user so the history
// can name requests that Apple reports by identifier alone. Values are always
// bound, never spliced into SQL. The file lies beneath a held folder: it is
// read beneath the folder's descriptor (a link at its name is refused) and
// each change writes it out whole there as a new file of the user's own, so
// nothing the map writes goes by a path looked up again. A map without a
// connection (no folder, a file that cannot be read) records and finds
// nothing and keeps the reason in `error`; none of its failures raises.
#pragma once

#include "platform/core/SQLiteDatabase.h"
#include "platform/system/HeldFolder.h"

#include <QString>

#include <memory>

class notarizationReceiptMap {
public:
    // `name` beneath `folder`; none (no folder) gives a map without a connection.
    notarizationReceiptMap(std::shared_ptr<const kx::system::HeldFolder> folder, const QString& name);
    virtual ~notarizationReceiptMap();

    virtual void addRecord(const QString& id, const QString& display);
    // The display text of the identifier; empty when none is stored.
    virtual QString lookup(const QString& id);

    bool hasConnection() const { return m_database != nullptr; }
    QString error;

    // "receiptDatabase.sqlite" in the program's Application Support folder.
    static constexpr const char* kReceiptFileName = "receiptDatabase.sqlite";
    // The live instance while anyone holds it, else a new one over the default file.
    static std::shared_ptr<notarizationReceiptMap> sharedDatabase();

private:
    void fail(const kx::SQLiteDatabase& database);
    // The file's content as it stands now; false with `error` set.
    bool load(QByteArray& bytes, bool& existed);
    bool save();
    std::shared_ptr<const kx::system::HeldFolder> m_folder;
    QString m_name;
    std::unique_ptr<kx::SQLiteDatabase> m_database;
};
