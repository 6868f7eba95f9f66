/// @file
/// tuv_db: thin wrapper over an SQLite 3 database file. One statement at a
/// time with text parameters; every row comes back as column name -> text.
#pragma once

#include <map>
#include <string>
#include <vector>

struct sqlite3;

/// One result row: column name -> value as text (NULL gives ""), names in
/// byte-wise order; of two columns with the same name the later one wins.
typedef std::map<std::string, std::string> DBRow;
/// Rows in the order SQLite returns them.
typedef std::vector<DBRow> DBRows;

/// How long a statement waits for another connection's lock on the file
/// (a write in progress elsewhere) before it fails with "database is locked".
constexpr int DB_BUSY_TIMEOUT_MS = 5000;

/// One SQLite connection and the statements run on it.
///
/// A statement that changes data gives no rows whether it worked or not:
/// error() tells the two apart.
/// @code
///   db.query("insert into scores values(?, ?)", {name, points});
///   if (!db.error().empty()) show("not saved: " + db.error());
/// @endcode
class DBWrap {
public:
    sqlite3 *db = nullptr; ///< open connection, or null

    DBWrap() = default;
    ~DBWrap();                      ///< closes the connection if still open
    DBWrap(const DBWrap &) = delete; ///< the connection has one owner
    DBWrap &operator=(const DBWrap &) = delete;

    /// Opens or creates the file; db stays null (message on stderr) on failure.
    void open(const std::string &path);
    /// Runs the first statement of sql with params bound as texts 1, 2, ...;
    /// failures print a line on stderr and give the rows collected so far.
    DBRows query(std::string sql, std::vector<std::string> params);
    void begin();  ///< runs "begin"
    void commit(); ///< runs "commit"
    /// Closes the connection if one is open; a second close does nothing.
    void close();
    /// Why the last open, query, begin or commit failed: SQLite's message
    /// ("database is locked", "no such table: t", ...), or "no database
    /// open" for a query without a connection; empty when it succeeded.
    const std::string &error() const;

private:
    std::string _error; // the last call's failure, empty after a success
    void _fail(const char *what); // prints the failure line, keeps its message
};
