// The loadable TSQL collation: a plain SQLite connection that loads it reads a database whose
// text columns are declared COLLATE TSQL, and orders, compares and groups their texts as the
// runner does.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/tsql/Session.h"
#include "platform/tsql/TextCollation.h"
#include "tests/support/TestFolder.h"
#include "tests/tsql/SqliteRows.h"

namespace {

namespace fs = std::filesystem;

class CollationExtension : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = (TestProcessFolder() / "collated.db").string();
        fs::remove(m_path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
        tsql::TextCollation::Register(db);
        const std::string ddl = tsql::TextCollation::CollateCreateTable(
            "CREATE TABLE t_Item (FID int NOT NULL, FNumber varchar(80) NOT NULL, "
            "FName nvarchar(80) NULL)");
        // Texts whose order or equality differs between the byte order and the collation:
        // case, trailing blanks, accented and Cyrillic capitals, Chinese in pinyin order.
        ASSERT_EQ(sqlite3_exec(db,
                               (ddl + ";"
                                      "INSERT INTO t_Item VALUES (1, 'ab.01', '钢板'),"
                                      "(2, 'AB.01  ', '不锈钢板'), (3, 'b.02', 'Écrou'),"
                                      "(4, 'B.10', 'écrou'), (5, 'a.9', 'Болт'), (6, 'Z', 'болт'),"
                                      "(7, 'z ', '产品合格证'), (8, 'ä', NULL), (9, 'Ä', 'zeta');"
                                      "CREATE INDEX ix_item_name ON t_Item (FName)")
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove(m_path, ec);
    }
    // A plain connection: nothing of the runner registered on it.
    sqlite3* OpenPlain() {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        return db;
    }

    std::string m_path;
};

TEST_F(CollationExtension, APlainConnectionReadsTextColumnsAsTheRunnerDoes) {
    sqlite3* plain = OpenPlain();
    // Without the extension the collated columns cannot be read.
    sqlite3_stmt* st = nullptr;
    EXPECT_NE(sqlite3_prepare_v2(plain, "SELECT FID FROM t_Item ORDER BY FName", -1, &st, nullptr),
              SQLITE_OK);
    EXPECT_NE(std::string(sqlite3_errmsg(plain)).find("no such collation sequence: TSQL"),
              std::string::npos);
    sqlite3_finalize(st);

    ASSERT_EQ(sqlite3_enable_load_extension(plain, 1), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_load_extension(plain, NORV_COLLATION_EXTENSION, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);

    tsql::Session runner(m_path);
    const char* queries[] = {
        "SELECT FID, FNumber FROM t_Item ORDER BY FNumber, FID",
        "SELECT FID, FName FROM t_Item ORDER BY FName DESC, FID",
        "SELECT FNumber, count(*) FROM t_Item GROUP BY FNumber ORDER BY FNumber",
        "SELECT FID FROM t_Item WHERE FNumber = 'AB.01' ORDER BY FID",
        "SELECT FID FROM t_Item WHERE FName = 'ÉCROU' ORDER BY FID",
        "SELECT FID FROM t_Item WHERE FNumber > 'b' AND FNumber < 'Y' ORDER BY FID",
        "SELECT count(DISTINCT FName) FROM t_Item",
        "SELECT FID FROM t_Item INDEXED BY ix_item_name WHERE FName = 'БОЛТ' ORDER BY FID",
    };
    for (const char* sql : queries) {
        std::map<std::string, int64_t> params;
        const std::string mine = SqliteRows::Of(plain, sql, params);
        EXPECT_EQ(mine, SqliteRows::Of(runner.Handle(), sql, params)) << sql;
        EXPECT_EQ(mine.find("error"), std::string::npos) << sql << "\n" << mine;
    }
    // The collation, not the byte order: the two spellings of one code are one group.
    std::map<std::string, int64_t> params;
    EXPECT_EQ(SqliteRows::Of(plain, "SELECT count(*) FROM t_Item WHERE FNumber = 'ab.01'", params),
              SqliteRows::Of(plain, "SELECT 2", params));
    sqlite3_close(plain);
}

} // namespace
