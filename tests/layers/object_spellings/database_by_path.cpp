// expect: sqlite3_open_v2
#include <sqlite3.h>
int spelling(const char* path, sqlite3** db)
{
    // SQLITE_OPEN_CREATE makes the database file when path names none yet.
    return sqlite3_open_v2(path, db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
}
