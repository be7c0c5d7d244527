// The runner's collation rule for schemas made by plain DDL, and the collation registered on
// a plain SQLite connection: a demo-like file whose text columns and indexes are TSQL-collated.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "platform/tsql/Session.h"
#include "platform/tsql/TextCollation.h"
#include "tests/support/TestFolder.h"

namespace {

using tsql::TextCollation;

TEST(TextCollation, CreateTableGetsTheCollationOnEveryTextColumn) {
    struct Case {
        const char* ddl;
        const char* expected;
    } cases[] = {
        {"CREATE TABLE t (FID int NOT NULL, FNumber varchar(80) NOT NULL, FName nvarchar(255))",
         "CREATE TABLE t (FID int NOT NULL, FNumber varchar(80) COLLATE TSQL NOT NULL, FName "
         "nvarchar(255) COLLATE TSQL)"},
        // constraints, defaults with parentheses and commas, and a column already collated
        {"CREATE TABLE t (a char(2) DEFAULT ('x,y'), b decimal(28, 10), c varchar(9) COLLATE "
         "NOCASE,\n PRIMARY KEY (a, c), d text)",
         "CREATE TABLE t (a char(2) COLLATE TSQL DEFAULT ('x,y'), b decimal(28, 10), c varchar(9) "
         "COLLATE NOCASE,\n PRIMARY KEY (a, c), d text COLLATE TSQL)"},
        // comments before the statement, bracketed names, types without length
        {"-- note\nCREATE TABLE [t x] ([FNote] varchar, [FDate] datetime NULL)",
         "-- note\nCREATE TABLE [t x] ([FNote] varchar COLLATE TSQL, [FDate] datetime NULL)"},
        // anything but CREATE TABLE stays as it is
        {"CREATE INDEX ix ON t (FNumber)", "CREATE INDEX ix ON t (FNumber)"},
        {"INSERT INTO t VALUES ('a')", "INSERT INTO t VALUES ('a')"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextCollation::CollateCreateTable(c.ddl), c.expected) << c.ddl;
    }
}

TEST(TextCollation, PlainConnectionAndRunnerShareTheCollatedIndex) {
    const std::string path = (TestProcessFolder() / "collated.db").string();
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    TextCollation::Register(db);
    const std::string ddl = TextCollation::CollateCreateTable(
        "CREATE TABLE t_ICItem (FItemID int NOT NULL, FNumber varchar(80) NOT NULL)");
    ASSERT_EQ(sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO t_ICItem VALUES (1, 'ab'), (2, 'B.01'), (3, '钢板');"
                           "CREATE UNIQUE INDEX ix_number ON t_ICItem (FNumber)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The unique index is case- and trailing-blank-insensitive.
    EXPECT_NE(
        sqlite3_exec(db, "INSERT INTO t_ICItem VALUES (4, 'AB  ')", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    tsql::Session session(path);
    auto rs = session.Execute(
        "CREATE TABLE #k (FNumber varchar(80)) INSERT INTO #k VALUES ('b.01 ') "
        "INSERT INTO #k VALUES ('AB') INSERT INTO #k VALUES ('钢板') "
        "SELECT i.FItemID FROM #k k JOIN t_ICItem i ON i.FNumber = k.FNumber ORDER BY i.FNumber");
    ASSERT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->Value("FItemID").ToLong(), 1);
    rs->MoveNext();
    EXPECT_EQ(rs->Value("FItemID").ToLong(), 2);
    rs->MoveNext();
    EXPECT_EQ(rs->Value("FItemID").ToLong(), 3);
    // The join looks FNumber up through its index instead of building one per statement.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(session.Handle(),
                                 "EXPLAIN QUERY PLAN SELECT i.FItemID FROM t_ICItem i WHERE "
                                 "i.FNumber = 'AB'",
                                 -1, &st, nullptr),
              SQLITE_OK);
    std::string plan;
    while (sqlite3_step(st) == SQLITE_ROW) {
        plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
    }
    sqlite3_finalize(st);
    EXPECT_NE(plan.find("ix_number"), std::string::npos) << plan;
}

} // namespace
