// Reading a large table of the database file on several connections: the rows, their values
// and their order are those of one scan on the session's connection, and the cases where that
// cannot be promised are left to that connection.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/tsql/TextCollation.h"
#include "platform/tsql/native/TableReader.h"
#include "tests/support/TestFolder.h"

namespace {

using tsql::SqlValue;
using tsql::native::Relation;
using tsql::native::TableReader;
using tsql::native::TextDictionary;

constexpr int kRows = 120000;

class TableReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process's own folder, removed when the tests end.
        s_path = (TestProcessFolder() / "big.db").string();
        std::filesystem::remove(s_path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(s_path.c_str(), &db), SQLITE_OK);
        tsql::TextCollation::Register(db);
        // Texts that differ in case and trailing blanks, nulls, doubles and gaps in the rowids.
        const char* make =
            "CREATE TABLE t_Big (FID int, FNo varchar(20) COLLATE TSQL, FQty decimal(28,10), "
            "FNote varchar(10) COLLATE TSQL NULL, FKind int, FRef int);"
            "CREATE INDEX ix_Big_Kind ON t_Big (FKind);"
            "CREATE INDEX ix_Big_Ref ON t_Big (FRef);"
            "CREATE INDEX ix_Big_Note ON t_Big (FNote DESC, FKind);"
            "CREATE TABLE t_Small (FID int);"
            "CREATE VIEW v_Big AS SELECT * FROM t_Big;"
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000) "
            "INSERT INTO t_Big SELECT i, CASE i % 3 WHEN 0 THEN 'ab' WHEN 1 THEN 'AB ' ELSE "
            "'b' || i END, i * 0.25, CASE WHEN i % 7 = 0 THEN NULL ELSE 'n' || (i % 11) END, "
            "i % 5, 120000 - i FROM n;"
            "DELETE FROM t_Big WHERE FID % 13 = 0;"
            "INSERT INTO t_Small VALUES (1), (2);"
            // Enough rows for a keyed read of as many keys as are shared out among connections.
            "CREATE TABLE t_Many (FID int, FRef int, FNo varchar(20) COLLATE TSQL, FQty float);"
            "CREATE INDEX ix_Many_Ref ON t_Many (FRef);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 270000) "
            "INSERT INTO t_Many SELECT i, i % 90000, 'm' || (i % 50000), i * 0.5 FROM n;"
            "DELETE FROM t_Many WHERE FID % 17 = 0;"
            "COMMIT;";
        ASSERT_EQ(sqlite3_exec(db, make, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    void SetUp() override {
        ASSERT_EQ(sqlite3_open(s_path.c_str(), &m_db), SQLITE_OK);
        tsql::TextCollation::Register(m_db);
        m_dictionary = std::make_shared<TextDictionary>();
    }
    void TearDown() override { sqlite3_close(m_db); }

    std::unique_ptr<Relation> Read(const TableReader::Request& request) {
        TableReader reader(m_db);
        return reader.Read(
            request, [](const std::string& name) { return SqlValue::Int(name == "@kind" ? 2 : 0); },
            m_dictionary);
    }

    // The rows of one scan on the session's connection, each as its values' text, against
    // those read in stretches.
    void ExpectSameRows(const std::string& sql, const Relation& read) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, "@kind"), 2);
        size_t row = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ASSERT_LT(row, read.RowCount());
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const SqlValue v = read.Get(static_cast<size_t>(c), row);
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    ASSERT_EQ(v.kind, SqlValue::Kind::Integer) << "row " << row;
                    ASSERT_EQ(v.i, sqlite3_column_int64(st, c)) << "row " << row;
                    break;
                case SQLITE_FLOAT:
                    ASSERT_EQ(v.kind, SqlValue::Kind::Real) << "row " << row;
                    ASSERT_EQ(v.r, sqlite3_column_double(st, c)) << "row " << row;
                    break;
                case SQLITE_NULL:
                    ASSERT_EQ(v.kind, SqlValue::Kind::Null) << "row " << row;
                    break;
                default:
                    ASSERT_EQ(v.kind, SqlValue::Kind::Text) << "row " << row;
                    ASSERT_EQ(v.s, reinterpret_cast<const char*>(sqlite3_column_text(st, c)))
                        << "row " << row;
                }
            }
            ++row;
        }
        sqlite3_finalize(st);
        EXPECT_EQ(row, read.RowCount());
    }

    static std::string s_path;
    sqlite3* m_db = nullptr;
    std::shared_ptr<TextDictionary> m_dictionary;
};

std::string TableReaderTest::s_path;

TEST_F(TableReaderTest, StretchesGiveTheRowsOfOneScanInItsOrder) {
    struct Case {
        const char* conditions;
    } cases[] = {
        {""},
        // A condition under the table's collation, one on a double, and a parameter.
        {"(\"b\".\"FNo\" = 'ab') AND (\"b\".\"FQty\" > 100.5)"},
        {"(\"b\".\"FNote\" IS NULL OR \"b\".\"FID\" + 0 = @kind)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conditions);
        const std::string columns = "\"b\".\"FID\", \"b\".\"FNo\", \"b\".\"FQty\", \"b\".\"FNote\"";
        std::unique_ptr<Relation> read = Read({"t_Big", "b", columns, c.conditions});
        ASSERT_TRUE(read);
        ASSERT_EQ(read->ColumnCount(), 4u);
        EXPECT_EQ(read->Column(1).name, "FNo");
        ExpectSameRows("SELECT " + columns + " FROM main.t_Big AS b" +
                           (*c.conditions ? std::string(" WHERE ") + c.conditions : ""),
                       *read);
    }
}

// A read SQLite would make through an index, for many rows: the rows in the index's order
// (its keys under their collation and direction, equal keys by rowid).
TEST_F(TableReaderTest, ManyRowsThroughAnIndexComeInItsOrder) {
    const char* cases[] = {
        "(\"b\".\"FKind\" = 2)",
        "(\"b\".\"FKind\" = @kind) AND (\"b\".\"FQty\" > 100.5)",
        // Texts under the TSQL collation, a descending key, rows equal in the first key.
        "(\"b\".\"FNote\" > 'N3')",
    };
    const std::string columns = "\"b\".\"FID\", \"b\".\"FNo\", \"b\".\"FQty\", \"b\".\"FNote\"";
    for (const char* conditions : cases) {
        SCOPED_TRACE(conditions);
        const std::string sql =
            "SELECT " + columns + " FROM main.t_Big AS b WHERE " + std::string(conditions);
        sqlite3_stmt* plan = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan,
                                     nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(plan), SQLITE_ROW);
        const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
        sqlite3_finalize(plan);
        ASSERT_NE(detail.find("USING INDEX"), std::string::npos) << detail;
        std::unique_ptr<Relation> read = Read({"t_Big", "b", columns, conditions});
        ASSERT_TRUE(read);
        ASSERT_EQ(read->ColumnCount(), 4u);
        EXPECT_EQ(read->Column(3).name, "FNote");
        ExpectSameRows(sql, *read);
    }
}

TEST_F(TableReaderTest, LeftToTheSessionsConnectionWhereStretchesCouldDiffer) {
    const std::string columns = "\"b\".\"FID\"";
    // Few rows, a view, a read through an index of few rows or with an IN list (SQLite's
    // order of the list), no such table.
    EXPECT_FALSE(Read({"t_Small", "b", columns, ""}));
    EXPECT_FALSE(Read({"v_Big", "b", columns, ""}));
    EXPECT_FALSE(Read({"t_Big", "b", columns, "(\"b\".\"FRef\" < 100)"}));
    EXPECT_FALSE(Read({"t_Big", "b", columns, "(\"b\".\"FKind\" IN (3, 1))"}));
    EXPECT_FALSE(Read({"t_Missing", "b", columns, ""}));
    // A change of the session not yet committed is not seen by other connections.
    ASSERT_EQ(sqlite3_exec(m_db, "BEGIN; UPDATE t_Big SET FQty = 0 WHERE FID = 1;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(Read({"t_Big", "b", columns, ""}));
    ASSERT_EQ(sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(Read({"t_Big", "b", columns, ""}));
}

// A read by keys gives the rows of those keys that the whole read gives, in its order: keys
// of one row, of none (a deleted row, one past the end), of many rows (a non-unique index).
TEST_F(TableReaderTest, KeyedReadGivesTheWholeReadsRowsOfTheKeysInItsOrder) {
    struct Case {
        const char* column;
        std::vector<int64_t> keys;
        const char* conditions;
    } cases[] = {
        {"FRef", {3, 7, 26, 500, 119999, 121000}, ""},
        {"FRef", {1, 2, 3, 4, 5, 6, 100, 101}, "(\"b\".\"FNo\" = 'ab') OR (\"b\".\"FID\" + 0 = @kind)"},
        {"FKind", {2}, "(\"b\".\"FQty\" > 100.5)"},
        {"FRef", {}, ""},
    };
    const std::string columns = "\"b\".\"FID\", \"b\".\"FNo\", \"b\".\"FQty\", \"b\".\"FNote\"";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.conditions);
        TableReader reader(m_db);
        std::unique_ptr<Relation> read = reader.ReadKeyed(
            {"t_Big", "b", columns, c.conditions}, c.column, c.keys,
            [](const std::string& name) { return SqlValue::Int(name == "@kind" ? 2 : 0); },
            m_dictionary);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->ColumnCount(), 4u);
        EXPECT_EQ(read->Column(1).name, "FNo");
        std::string list;
        for (int64_t k : c.keys) {
            list += (list.empty() ? "" : ",") + std::to_string(k);
        }
        ExpectSameRows("SELECT " + columns + " FROM main.t_Big AS b NOT INDEXED WHERE b." +
                           c.column + " IN (" + list + ")" +
                           (*c.conditions ? std::string(" AND (") + c.conditions + ")" : ""),
                       *read);
    }
}

// Keys enough to be shared out among several connections: each row of the keys once, in the
// whole read's order, texts new to the dictionary numbered alike whichever connection read them;
// with a change of the session not yet committed, the rows as the session sees them.
TEST_F(TableReaderTest, KeyedReadOfManyKeysGivesTheWholeReadsRowsInItsOrder) {
    std::vector<int64_t> keys;
    std::string list;
    for (int64_t k = 0; k < static_cast<int64_t>(TableReader::kParallelKeys) + 200; ++k) {
        keys.push_back(k * 2);
        list += (list.empty() ? "" : ",") + std::to_string(k * 2);
    }
    ASSERT_LE(static_cast<int64_t>(keys.size()), 270000 / TableReader::kKeyedShare);
    m_dictionary->Intern("m4");
    m_dictionary->Intern("m40000");
    const std::string columns = "\"b\".\"FID\", \"b\".\"FNo\", \"b\".\"FQty\"";
    const std::string whole =
        "SELECT " + columns + " FROM main.t_Many AS b NOT INDEXED WHERE b.FRef IN (" + list + ")";
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "committed");
        if (changed) {
            ASSERT_EQ(sqlite3_exec(m_db, "BEGIN; UPDATE t_Many SET FQty = -1 WHERE FRef = 4;",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        TableReader reader(m_db);
        std::unique_ptr<Relation> read = reader.ReadKeyed(
            {"t_Many", "b", columns, ""}, "FRef", keys,
            [](const std::string&) { return SqlValue(); }, m_dictionary);
        ASSERT_TRUE(read);
        ExpectSameRows(whole, *read);
        if (changed) {
            ASSERT_EQ(sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        }
    }
}

TEST_F(TableReaderTest, KeyedReadLeftToTheWholeReadWhereItWouldNotServe) {
    const std::string columns = "\"b\".\"FID\"";
    auto keyed = [&](const char* table, const char* column, std::vector<int64_t> keys,
                     const char* conditions) {
        TableReader reader(m_db);
        return reader.ReadKeyed({table, "b", columns, conditions}, column, keys,
                                [](const std::string&) { return SqlValue(); }, m_dictionary);
    };
    std::vector<int64_t> many;
    for (int64_t k = 1; k <= kRows / TableReader::kKeyedShare + 1; ++k) {
        many.push_back(k);
    }
    EXPECT_FALSE(keyed("t_Big", "FRef", many, ""));                    // keys not few
    EXPECT_FALSE(keyed("t_Big", "FID", {1, 2}, ""));                   // no index on the column
    EXPECT_FALSE(keyed("t_Big", "FRef", {1, 2}, "(\"b\".\"FKind\" = 2)")); // whole read by index
    EXPECT_FALSE(keyed("t_Small", "FID", {1}, ""));                    // a small table
    EXPECT_FALSE(keyed("v_Big", "FRef", {1}, ""));                     // a view
    EXPECT_TRUE(keyed("t_Big", "FRef", {1, 2}, ""));
}

// Column data a read puts together: taken over by a relation with neither rows nor room for
// them, copied after the rows (or into the room) of one that has them; the rows are the same.
TEST(RelationColumnData, AppendedAfterAnyRowsHeldWhetherTakenOverOrCopied) {
    struct Case {
        const char* name;
        size_t heldRows;
        size_t room;
    };
    const Case cases[] = {{"empty", 0, 0}, {"room made", 0, 4096}, {"rows held", 2, 0},
                          {"rows held and room", 3, 8192}};
    constexpr size_t kGiven = 1000; // past the pool's small-block size for the bits
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Relation relation(std::make_shared<TextDictionary>());
        relation.AddColumn(tsql::native::ColumnDesc{});
        relation.AddColumn(tsql::native::ColumnDesc{});
        relation.Reserve(c.room);
        for (size_t r = 0; r < c.heldRows; ++r) {
            const SqlValue values[] = {SqlValue::Int(-1 - static_cast<int64_t>(r)), SqlValue()};
            relation.AppendValues(values);
        }
        std::vector<RawPoolVector<uint8_t>> kinds(2);
        std::vector<RawPoolVector<uint64_t>> bits(2);
        for (size_t r = 0; r < kGiven; ++r) {
            kinds[0].push_back(static_cast<uint8_t>(SqlValue::Kind::Integer));
            bits[0].push_back(r * 3);
            kinds[1].push_back(static_cast<uint8_t>(r % 2 ? SqlValue::Kind::Null
                                                          : SqlValue::Kind::Integer));
            bits[1].push_back(r % 2 ? 0 : r);
        }
        relation.AppendColumnData(kinds, bits);
        ASSERT_EQ(relation.RowCount(), c.heldRows + kGiven);
        for (size_t r = 0; r < c.heldRows; ++r) {
            EXPECT_EQ(relation.Get(0, r).i, -1 - static_cast<int64_t>(r));
            EXPECT_EQ(relation.Get(1, r).kind, SqlValue::Kind::Null);
        }
        for (size_t r = 0; r < kGiven; ++r) {
            const size_t at = c.heldRows + r;
            ASSERT_EQ(relation.Get(0, at).i, static_cast<int64_t>(r * 3)) << "row " << r;
            if (r % 2) {
                ASSERT_EQ(relation.Get(1, at).kind, SqlValue::Kind::Null) << "row " << r;
            } else {
                ASSERT_EQ(relation.Get(1, at).i, static_cast<int64_t>(r)) << "row " << r;
            }
        }
    }
}

TEST(TableReaderMemory, ADatabaseInMemoryIsReadOnItsOwnConnection) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t (a int);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 60000) INSERT INTO t SELECT i FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    TableReader reader(db);
    EXPECT_FALSE(reader.Read(
        {"t", "t", "\"t\".\"a\"", ""}, [](const std::string&) { return SqlValue(); },
        std::make_shared<TextDictionary>()));
    sqlite3_close(db);
}

// Another file takes the database's name while the session has it open (a database rebuilt
// beside it and renamed over it): connections opened by the name now would read that file, so
// the session's own connection reads.
TEST_F(TableReaderTest, AFileRenamedOverTheDatabaseIsNotRead) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(s_path).parent_path();
    const fs::path path = dir / "renamed_over.db";
    const fs::path other = dir / "renamed_over.new";
    fs::copy_file(s_path, path, fs::copy_options::overwrite_existing);
    fs::copy_file(s_path, other, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE t_Big SET FQty = -1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    sqlite3* session = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &session), SQLITE_OK);
    tsql::TextCollation::Register(session);
    TableReader reader(session);
    fs::rename(other, path);
    EXPECT_FALSE(reader.Read(
        {"t_Big", "b", "\"b\".\"FQty\"", ""}, [](const std::string&) { return SqlValue(); },
        m_dictionary));
    sqlite3_close(session);
    fs::remove(path);
}

} // namespace
