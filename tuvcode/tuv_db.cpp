// tuv_db: SQLite 3 wrapper.
// Owns one connection per DBWrap. Calls only open/prepare_v2/bind_text/step/
// column_*/finalize/errcode/errmsg/close, and busy_timeout so that a write
// waits for another connection's lock instead of failing at once. Parameters
// are always bound, never spliced into SQL text; failures print one line on
// stderr, are kept for error(), and never throw.
#include "tuv_db.h"

#include <cstdio>
#include <sqlite3.h>

#include "util/tuv_log.h"


static DBRow _db_row(sqlite3_stmt *stmt) {
    DBRow row;
    int columns = sqlite3_column_count(stmt);
    for (int i = 0; i < columns; i++) {
        const char *name = sqlite3_column_name(stmt, i);
        // text before bytes: the length is that of the text form
        const unsigned char *text = sqlite3_column_text(stmt, i);
        int bytes = sqlite3_column_bytes(stmt, i);
        row[name ? name : ""] = text ? std::string((const char *)text, (size_t)bytes) : std::string();
    }
    return row;
}

// Prints a failure line with the connection's last error and keeps its message.
void DBWrap::_fail(const char *what) {
    driver_log(DRIVER_LOG_ERRORS, "sqlite3:%s [%d] %s\n", what, sqlite3_errcode(db), sqlite3_errmsg(db));
    _error = sqlite3_errmsg(db);
}

DBWrap::~DBWrap() { close(); }

void DBWrap::open(const std::string &path) {
    close(); // a connection already open would otherwise leak
    _error.clear();
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        _error = db ? sqlite3_errmsg(db) : "out of memory";
        driver_log(DRIVER_LOG_ERRORS, "Can't open database: %s\n", _error.c_str());
        sqlite3_close(db);
        db = nullptr;
        return;
    }
    sqlite3_busy_timeout(db, DB_BUSY_TIMEOUT_MS);
}

DBRows DBWrap::query(std::string sql, std::vector<std::string> params) {
    DBRows rows;
    _error.clear();
    if (!db) {
        _error = "no database open";
        return rows;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), (int)sql.size(), &stmt, nullptr) != SQLITE_OK) {
        _fail("prepare");
        sqlite3_finalize(stmt);
        return rows;
    }
    if (!stmt) return rows; // text held no statement (blank or comment only)
    for (size_t i = 0; i < params.size(); i++) {
        const std::string &p = params[i];
        if (sqlite3_bind_text(stmt, (int)i + 1, p.data(), (int)p.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
            _fail("bind");
            sqlite3_finalize(stmt);
            return rows;
        }
    }
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            rows.push_back(_db_row(stmt));
        } else {
            if (rc != SQLITE_DONE) _fail("step");
            sqlite3_finalize(stmt);
            return rows;
        }
    }
}

void DBWrap::begin() { query("begin", {}); }

void DBWrap::commit() { query("commit", {}); }

const std::string &DBWrap::error() const { return _error; }

void DBWrap::close() {
    if (!db) return;
    sqlite3_close(db);
    db = nullptr;
}
