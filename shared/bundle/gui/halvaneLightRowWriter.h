// The inventory's files rows written in statements of many rows each: SQLite
// then sets up, checks and finishes one statement for all of them, which
// costs more than storing a row. Without a transaction each row is a
// statement of its own, so that a refused row leaves the rows before it, as
// always. Private to halvaneLight.
#pragma once

#include "platform/core/SQLiteStatement.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace kx {
class SQLiteDatabase;
}

class halvaneLightRowWriter {
public:
    struct Values {
        qint64 id;
        QByteArray actualPath; // UTF-8, as the names were prepared
        QByteArray parentPath;
        QByteArray name;
        qint64 itemType;
        qint64 bundleID;
        QString info;
        qint64 depth;
        qint64 attribs;
    };

    halvaneLightRowWriter(kx::SQLiteDatabase& database, bool inGroups);

    bool isValid() const;
    // False when SQLite refused the row or the group it went into.
    bool add(Values&& values);
    // Writes the rows still waiting; false as add().
    bool flush();

private:
    kx::SQLiteStatement m_one;
    std::unique_ptr<kx::SQLiteStatement> m_group;
    qsizetype m_groupSize;
    std::vector<Values> m_waiting;
};
