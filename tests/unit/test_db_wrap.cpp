// DBWrap against real SQLite files in a temporary folder.
#include "tuv_db.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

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
    err += capture_stderr([&] { EXPECT_TRUE(w.query("select 1", {}).empty()); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(w.error(), "no database open");  // told to the caller, not printed
}

TEST(DbClosed, OpenFailurePrintsMessageAndLeavesNull) {
    TempDir tmp;
    // a file in a missing folder, and a folder itself
    for (const std::string &path : {tmp.file("missing/x.db"), tmp.path()}) {
        DBWrap w;
        std::string err = capture_stderr([&] { w.open(path); });
        EXPECT_EQ(w.db, nullptr) << path;
        EXPECT_EQ(err, "Can't open database: unable to open database file\n") << path;
        EXPECT_EQ(w.error(), "unable to open database file") << path;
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
    const struct { const char *sql; std::vector<std::string> params; std::string err, error; } cases[] = {
        {"selec 1", {}, "sqlite3:prepare [1] near \"selec\": syntax error\n", "near \"selec\": syntax error"},
        {"select * from nowhere", {}, "sqlite3:prepare [1] no such table: nowhere\n", "no such table: nowhere"},
        {"select ?", {"a", "b"}, "sqlite3:bind [25] column index out of range\n", "column index out of range"},
        {"insert into t values(?)", {"1"}, "sqlite3:step [19] UNIQUE constraint failed: t.a\n",
         "UNIQUE constraint failed: t.a"},
    };
    for (const auto &c : cases) {
        DBRows rows;
        std::string err = capture_stderr([&] { rows = w.query(c.sql, c.params); });
        EXPECT_TRUE(rows.empty()) << c.sql;
        EXPECT_EQ(err, c.err) << c.sql;
        EXPECT_EQ(w.error(), c.error) << c.sql;
        // a statement that works clears it, though it too gives no rows
        EXPECT_TRUE(w.query("insert into t values(?)", {c.sql}).empty());
        EXPECT_EQ(w.error(), "") << c.sql;
    }
    // rows collected before a failing step are kept
    DBRows rows;
    std::string err = capture_stderr(
        [&] { rows = w.query("select abs(x) as v from (select 1 as x union all select -9223372036854775807-1)", {}); });
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(err, "sqlite3:step [1] integer overflow\n");
    EXPECT_EQ(w.error(), "integer overflow");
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

// Two connections contending for a write. The second one's waits go through
// a file-system layer of the test's own (SQLite's default one with its sleep
// watched), so the test knows when that connection is waiting on the lock,
// and can let the wait's time pass at once.
class DbContention : public ::testing::Test {
protected:
    static sqlite3_vfs watched;
    static sqlite3_vfs *real;
    static std::atomic<long long> slept_us;   // sleeps asked for, in all
    static std::atomic<bool> instant;         // return at once instead of sleeping
    static std::promise<void> *waiting;       // kept at the first sleep

    static int watched_sleep(sqlite3_vfs *, int us) {
        slept_us += us;
        if (waiting) {
            waiting->set_value();
            waiting = nullptr;
        }
        return instant ? us : real->xSleep(real, us);
    }

    TempDir tmp;
    DBWrap holder, waiter;  // the holder opens before the watch: its own waits are plain

    void SetUp() override {
        holder.open(tmp.file("shared.db"));
        ASSERT_NE(holder.db, nullptr);
        holder.query("create table t(n)", {});
        real = sqlite3_vfs_find(nullptr);
        watched = *real;
        watched.zName = "watched-sleep";
        watched.xSleep = watched_sleep;
        slept_us = 0;
        ASSERT_EQ(sqlite3_vfs_register(&watched, 1), SQLITE_OK);
        waiter.open(tmp.file("shared.db"));
        ASSERT_NE(waiter.db, nullptr);
        // the holder's write in progress: a lock on the file until commit
        holder.begin();
        holder.query("insert into t values(1)", {});
        ASSERT_EQ(holder.error(), "");
    }
    void TearDown() override {
        waiter.close();
        sqlite3_vfs_unregister(&watched);
    }
};
sqlite3_vfs DbContention::watched;
sqlite3_vfs *DbContention::real;
std::atomic<long long> DbContention::slept_us;
std::atomic<bool> DbContention::instant;
std::promise<void> *DbContention::waiting;

TEST_F(DbContention, WriteWaitsForTheLockAndSucceeds) {
    instant = false;
    std::promise<void> started_waiting;
    waiting = &started_waiting;
    std::string err;
    std::thread writer([&] { err = capture_stderr([&] { waiter.query("insert into t values(2)", {}); }); });
    // Only once the writer waits on the lock does the holder commit.
    ASSERT_EQ(started_waiting.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    holder.commit();
    writer.join();
    EXPECT_EQ(err, "");
    EXPECT_EQ(waiter.error(), "");
    EXPECT_GT(slept_us, 0);
    EXPECT_EQ(holder.query("select group_concat(n) as all_n from t", {}), (DBRows{{{"all_n", "1,2"}}}));
}

// A lock held past the timeout: the write is not made, and the caller is told.
TEST_F(DbContention, LockHeldPastTheTimeoutFailsAndSaysSo) {
    instant = true;  // SQLite counts the time it asked to sleep: the timeout passes at once
    waiting = nullptr;
    DBRows rows;
    std::string err = capture_stderr([&] { rows = waiter.query("insert into t values(2)", {}); });
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(err, "sqlite3:step [5] database is locked\n");
    EXPECT_EQ(waiter.error(), "database is locked");
    // it waited the whole timeout (rounded to SQLite's last step), not less
    EXPECT_GE(slept_us, DB_BUSY_TIMEOUT_MS * 1000LL);
    EXPECT_LT(slept_us, (DB_BUSY_TIMEOUT_MS + 1000) * 1000LL);
    holder.commit();
    EXPECT_TRUE(waiter.query("insert into t values(3)", {}).empty());
    EXPECT_EQ(waiter.error(), "");
    EXPECT_EQ(holder.query("select group_concat(n) as all_n from t", {}), (DBRows{{{"all_n", "1,3"}}}));
}
