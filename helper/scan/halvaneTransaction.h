// One unit of work on the item database: "BEGIN TRANSACTION;" … COMMIT or
// ROLLBACK, as every insert of the scan runs. When the database is already
// inside a transaction (a caller that groups a whole pass), the unit becomes
// a savepoint instead, so its rollback undoes only its own rows and its
// commit does not end the caller's transaction. commit() and rollback() of a
// unit that began nothing do nothing; a unit left open is rolled back.
//
// A unit of one statement (OneStatement) needs no savepoint inside a pass: a
// failed statement undoes itself, so there is nothing more to roll back, and
// a pass of 10,000 rows is spared 20,000 savepoint statements.
#pragma once

#include "platform/core/SQLiteDatabase.h"

class halvaneTransaction {
public:
    // Begins at once; whether that worked is not tested (a failure shows in
    // the error test after the statement that follows, as on any insert).
    enum Scope { Statements, OneStatement };
    explicit halvaneTransaction(kx::SQLiteDatabase* database, Scope scope = Statements);
    ~halvaneTransaction();
    halvaneTransaction(const halvaneTransaction&) = delete;
    halvaneTransaction& operator=(const halvaneTransaction&) = delete;

    void commit();
    void rollback();
    bool nested() const { return m_nested; }

private:
    kx::SQLiteDatabase* m_database;
    bool m_open = false;
    bool m_nested = false;
};
