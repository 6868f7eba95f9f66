// DBWrap against real SQLite files in a temporary folder.
#include "tuv_db.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using testsupport::capture_stderr;
using testsupport::TempDir;

// Runs DBWrap against SQLite files in temporary folders, comparing returned rows and captured
// stderr text exactly. The fixture opens t.db in a folder of its own for each test, so no table
// carries over. The DbClosed tests start from an unopened wrapper instead. Failures show up as an
// empty result plus a printed line, so the tests check both.
class DbTest : public ::testing::Test {
protected:
    TempDir tmp;
    DBWrap w;
    void SetUp() override {
        w.open(tmp.file("t.db"));
        ASSERT_NE(w.db, nullptr);
    }
};

TEST(DbClosed, QueryWithoutConnectionIsEmptyAndSilent) {
    TempDir tmp;
    DBWrap w;
    EXPECT_EQ(w.db, nullptr);
    std::string err = capture_stderr([&] { EXPECT_TRUE(w.query("select 1", {}).empty()); });
    w.open(tmp.file("x.db"));
    ASSERT_NE(w.db, nullptr);
    w.close();
    EXPECT_EQ(w.db, nullptr);
    w.close(); // second close does nothing
    // Appending to err lets the single check below cover both the never-opened and the closed
    // state.
    err += capture_stderr([&] { EXPECT_TRUE(w.query("select 1", {}).empty()); });
    EXPECT_EQ(err, "");
}

TEST(DbClosed, OpenFailurePrintsMessageAndLeavesNull) {
    TempDir tmp;
    // a file in a missing folder, and a folder itself
    for (const std::string &path : {tmp.file("missing/x.db"), tmp.path()}) {
        DBWrap w;
        std::string err = capture_stderr([&] { w.open(path); });
        // sqlite3_open normally hands back a handle even when it fails, so null shows that the
        // wrapper does not keep it.
        EXPECT_EQ(w.db, nullptr) << path;
        EXPECT_EQ(err, "Can't open database: unable to open database file\n") << path;
    }
}

TEST_F(DbTest, SelectGivesRowsOfTextWithNullAsEmpty) {
    EXPECT_TRUE(w.query("create table t(id integer, name text, note text)", {}).empty());
    w.query("insert into t values(42, 'blob', null)", {});
    w.query("insert into t values(-7, 'cabin', '1.5')", {});
    // Integers and reals come back as text, and null as "", so a result cannot tell null from an
    // empty string.
    DBRows rows = w.query("select id, name, note, 2.5 as f from t order by rowid", {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (DBRow{{"f", "2.5"}, {"id", "42"}, {"name", "blob"}, {"note", ""}}));
    EXPECT_EQ(rows[1], (DBRow{{"f", "2.5"}, {"id", "-7"}, {"name", "cabin"}, {"note", "1.5"}}));
    // duplicate column names: the later column wins
    rows = w.query("select 1 as a, 2 as a", {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (DBRow{{"a", "2"}}));
    EXPECT_TRUE(w.query("select * from t where id = 0", {}).empty());
}

TEST_F(DbTest, ParametersAreBoundInOrderAndKeepEveryByte) {
    w.query("create table t(a, b)", {});
    // The explicit length of 24 carries the embedded NUL; without it the string would end after
    // "x". The quote would close a literal if the value were spliced into the SQL.
    const std::string odd("x\0y'); drop table t; --\xff", 24);
    w.query("insert into t values(?, ?)", {odd, "second"});
    DBRows rows = w.query("select a, b, length(a) as n, typeof(a) as ty from t", {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["a"], odd);
    EXPECT_EQ(rows[0]["b"], "second");
    EXPECT_EQ(rows[0]["ty"], "text");
    rows = w.query("select count(*) as c from t where a = ? and b = ?", {odd, "second"});
    EXPECT_EQ(rows.at(0).at("c"), "1");
}

TEST_F(DbTest, UnboundParametersAreNull) {
    // SQLite treats a parameter without a value as NULL, so one value for two marks is accepted.
    DBRows rows = w.query("select ? as a, ? is null as b", {"x"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (DBRow{{"a", "x"}, {"b", "1"}}));
}

TEST_F(DbTest, FailuresPrintTheirLineAndGiveEmptyResult) {
    w.query("create table t(a text unique)", {});
    w.query("insert into t values('1')", {});
    // Each message names the stage that failed and SQLite's result code: 1 general error, 25 index
    // out of range, 19 constraint. The last case collides with the '1' inserted above.
    const struct { const char *sql; std::vector<std::string> params; std::string err; } cases[] = {
        {"selec 1", {}, "sqlite3:prepare [1] near \"selec\": syntax error\n"},
        {"select * from nowhere", {}, "sqlite3:prepare [1] no such table: nowhere\n"},
        {"select ?", {"a", "b"}, "sqlite3:bind [25] column index out of range\n"},
        {"insert into t values(?)", {"1"}, "sqlite3:step [19] UNIQUE constraint failed: t.a\n"},
    };
    for (const auto &c : cases) {
        DBRows rows;
        std::string err = capture_stderr([&] { rows = w.query(c.sql, c.params); });
        EXPECT_TRUE(rows.empty()) << c.sql;
        EXPECT_EQ(err, c.err) << c.sql;
    }
    // rows collected before a failing step are kept
    DBRows rows;
    // The first row gives abs(1) = 1; the second is the smallest 64-bit integer, whose absolute
    // value does not fit. It is written as a subtraction because the bare digits would be read as
    // a real.
    std::string err = capture_stderr(
        [&] { rows = w.query("select abs(x) as v from (select 1 as x union all select -9223372036854775807-1)", {}); });
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(err, "sqlite3:step [1] integer overflow\n");
}

TEST_F(DbTest, OnlyTheFirstStatementRuns) {
    w.query("create table t(a); create table u(b)", {});
    EXPECT_EQ(w.query("select name from sqlite_master", {}), (DBRows{{{"name", "t"}}}));
    // Text holding just a comment compiles to no statement at all, which must count as an empty
    // result and not as an error.
    std::string err = capture_stderr([&] { EXPECT_TRUE(w.query("  -- nothing\n", {}).empty()); });
    EXPECT_EQ(err, "");
}

TEST_F(DbTest, TransactionBatchIsVisibleAfterReopen) {
    w.query("create table t(n)", {});
    w.begin();
    for (int i = 0; i < 100; i++) w.query("insert into t values(?)", {std::to_string(i)});
    w.commit();
    w.close();
    w.open(tmp.file("t.db"));
    ASSERT_NE(w.db, nullptr);
    // 0 + 1 + ... + 99 = 99 * 100 / 2 = 4950. The bound strings are stored as text, and sum reads
    // them as numbers.
    EXPECT_EQ(w.query("select count(*) as c, sum(n) as s from t", {}), (DBRows{{{"c", "100"}, {"s", "4950"}}}));
    // commit without begin: SQLite's message, otherwise ignored
    std::string err = capture_stderr([&] { w.commit(); });
    EXPECT_EQ(err, "sqlite3:step [1] cannot commit - no transaction is active\n");
}

TEST_F(DbTest, ReopenClosesThePreviousConnection) {
    w.query("create table t(a)", {});
    w.begin();
    w.query("insert into t values(1)", {});
    w.open(tmp.file("other.db")); // the uncommitted insert is rolled back with the old connection
    ASSERT_NE(w.db, nullptr);
    DBWrap again;
    again.open(tmp.file("t.db"));
    // The table itself exists because it was created before begin; only the insert was pending.
    EXPECT_EQ(again.query("select count(*) as c from t", {}), (DBRows{{{"c", "0"}}}));
}
