// The item-level SQL: its text, and its rows when the T-SQL runner runs it on a small item tree.
#include "CoreFakes.h"

#include "core/MRpt.h"
#include "platform/ado/Recordset.h"

#include <regex>

#include "platform/tsql/Session.h"

namespace {

// Restores g_bLongNumber after a test that changes it.
class ItemLevelSqlTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Each test starts from long codes, whatever an earlier test left; two tests switch to
        // short codes themselves.
        m_bSavedLongNumber = g_bLongNumber;
        g_bLongNumber = true;
    }
    void TearDown() override {
        // Restoring the global before the base TearDown keeps it from leaking into later tests.
        g_bLongNumber = m_bSavedLongNumber;
        CoreTest::TearDown();
    }
    bool m_bSavedLongNumber = true;
};

// The column names of the CREATE TABLE statement, in order.
std::vector<std::string> CreatedColumns(const std::string& sql) {
    // Only the text from the CREATE TABLE header to the first INSERT INTO is scanned, so names in
    // the INSERT and the UPDATE are not collected.
    const size_t start = sql.find("CREATE TABLE #ItemLevel(");
    const size_t end = sql.find("INSERT INTO");
    std::vector<std::string> columns;
    // A column line starts with CR LF and one space, then the name, a space, and a type written
    // Varchar, VARCHAR or int; group 1 is the name.
    const std::regex column(R"(\r\n (\w+) (?:Varchar|VARCHAR|int))");
    const std::string part = sql.substr(start, end - start);
    for (std::sregex_iterator it(part.begin(), part.end(), column), last; it != last; ++it) {
        columns.push_back((*it)[1]);
    }
    return columns;
}

TEST_F(ItemLevelSqlTest, TableHasACodeAndNamePerRequestedLevel) {
    // Class 4, no code conditions, levels 2 to 3 and plain names give two columns per level, then
    // FItemID and the code.
    const std::string sql = ItemLevelSql(4, "", "", "", true, 2, 3, 0);
    EXPECT_EQ(CreatedColumns(sql), (std::vector<std::string>{"FNumber2", "FName2", "FNumber3",
                                                             "FName3", "FItemID", "FNumber"}));
    // Every line ends with CR LF; the item condition placeholder is left for the caller.
    EXPECT_EQ(sql.find('\n'), sql.find("\r\n") + 1);
    EXPECT_EQ(sql.substr(sql.size() - 2), "\r\n");
    EXPECT_NE(sql.find(" ##ITEMFILTER##\r\n"), std::string::npos);
    // The n-th "." is counted from the start of the code whatever the first level is.
    EXPECT_NE(sql.find(" CASE WHEN CHARINDEX('.',FFullNumber,CHARINDEX('.',FFullNumber)+1)-1= -1 "
                       "or FLevel<3 THEN NULL ELSE SUBSTRING(FNumber, 1,CHARINDEX('.',FFullNumber,"
                       "CHARINDEX('.',FFullNumber)+1)-1)  END, \r\n"),
              std::string::npos);
    EXPECT_EQ(sql.find("FLevel<2 "), std::string::npos);
    // Names are filled afterwards by one join per level on t_Item, matching only group rows
    // (FDetail=0) of the same class.
    EXPECT_NE(sql.find(" UPDATE t0 SET t0.FName2=t2.FName,t0.FName3=t3.FName\r\n"),
              std::string::npos);
    EXPECT_NE(sql.find(" left join t_Item t3 On t0.FNumber3=t3.FNumber  AND t3.FItemClassID=4 "
                       "AND t3.FDetail=0 \r\n"),
              std::string::npos);
}

TEST_F(ItemLevelSqlTest, CodeConditionsQuoteTheirValuesAndFollowTheCodeSetting) {
    std::string sql = ItemLevelSql(4, "01'A", "B'1", "C'9", true, 1, 1, 0);
    // Each single quote is doubled; the first code becomes a Like prefix with '.%' added, and the
    // other two an inclusive range.
    EXPECT_NE(sql.find(" AND FNumber Like '01''A.%' AND FNumber>='B''1' AND FNumber<='C''9'"),
              std::string::npos);
    EXPECT_NE(sql.find(" FItemID,FNumber\r\n"), std::string::npos);

    g_bLongNumber = false;
    // With short codes, the range and the last column use FShortNumber, an empty upper bound adds
    // no <= condition, and level codes still come from FNumber.
    sql = ItemLevelSql(4, "", "B1", "", true, 1, 1, 0);
    EXPECT_NE(sql.find(" AND FShortNumber>='B1'"), std::string::npos);
    EXPECT_EQ(sql.find("<="), std::string::npos);
    EXPECT_NE(sql.find(" FItemID,FShortNumber\r\n"), std::string::npos);
    EXPECT_NE(sql.find("SUBSTRING(FNumber, 1,"), std::string::npos); // levels still from FNumber
}

TEST_F(ItemLevelSqlTest, NameModeOneWritesTheCodeInBrackets) {
    const std::string sql = ItemLevelSql(4, "", "", "", true, 1, 2, 1);
    // Name mode 1 writes the level's code in brackets before its name, e.g. '[01]原材料'.
    EXPECT_NE(sql.find("t0.FName1='[' + t1.FNumber + ']'+ t1.FName,"
                       "t0.FName2='[' + t2.FNumber + ']'+ t2.FName"),
              std::string::npos);
}

// A small item tree of class 4 (and one item of another class) in a demo-shaped t_Item.
const char* const kItemTree = R"(
CREATE TABLE t_Item (
    FItemID int NOT NULL PRIMARY KEY,
    FItemClassID int NOT NULL,
    FNumber varchar(80) NOT NULL,
    FShortNumber varchar(80) NULL,
    FName nvarchar(255) NOT NULL,
    FFullNumber varchar(255) NULL,
    FParentID int NOT NULL DEFAULT 0,
    FLevel smallint NOT NULL DEFAULT 1,
    FDetail bit NOT NULL DEFAULT 1,
    FDeleted smallint NOT NULL DEFAULT 0
);
INSERT INTO t_Item (FItemID, FItemClassID, FNumber, FShortNumber, FName, FFullNumber, FParentID, FLevel, FDetail)
VALUES (1, 4, '01', '01', '原材料', '01', 0, 1, 0),
       (2, 4, '01.02', '02', '钢材', '01.02', 1, 2, 0),
       (3, 4, '01.03', '03', '铜材', '01.03', 1, 2, 0),
       (4, 4, '02', '02', '电子件', '02', 0, 1, 0),
       (10, 4, '01.02.003', '003', '圆钢', '01.02.003', 2, 3, 1),
       (11, 4, '01.03.001', '001', '铜排', '01.03.001', 3, 3, 1),
       (12, 4, '02.001', 'S001', '电阻', '02.001', 4, 2, 1),
       (13, 4, '09', '09', '杂项', '09', 0, 1, 1),
       (20, 1, '01.02.003', '003', '客户甲', '01.02.003', 0, 3, 1);
)";

struct LevelRow {
    int32_t itemID;
    std::vector<std::string> cells; // level columns, then FNumber; "NULL" for a null
};

// Runs the batch in an in-memory session holding kItemTree and reads #ItemLevel back, ordered by
// FItemID.
std::vector<LevelRow> RunItemLevels(const std::string& sql) {
    tsql::Session session(":memory:");
    session.Execute(kItemTree);
    std::string batch = sql;
    // 14 is the length of the placeholder, so the batch runs with no extra item condition.
    batch.replace(batch.find("##ITEMFILTER##"), 14, "");
    auto rs = session.Execute(batch + "SELECT * FROM #ItemLevel ORDER BY FItemID");
    std::vector<LevelRow> rows;
    const long count = rs->Fields().Count();
    // FItemID goes into itemID and is skipped in cells, so cells hold the level columns, then the
    // code, in table order.
    const long idColumn = rs->Fields().IndexOf("FItemID");
    for (; !rs->IsEOF(); rs->MoveNext()) {
        LevelRow row;
        row.itemID = rs->Value(static_cast<size_t>(idColumn)).ToLong();
        for (long i = 0; i < count; ++i) {
            if (i == idColumn) {
                continue;
            }
            const Variant v = rs->Value(static_cast<size_t>(i));
            row.cells.push_back(v.IsNull() ? "NULL" : v.ToString());
        }
        rows.push_back(row);
    }
    return rows;
}

void ExpectRows(const std::vector<LevelRow>& actual, const std::vector<LevelRow>& expected) {
    // ASSERT stops before the loop if the counts differ, so actual is never indexed past its end.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(expected[i].itemID));
        EXPECT_EQ(actual[i].itemID, expected[i].itemID);
        EXPECT_EQ(actual[i].cells, expected[i].cells);
    }
}

TEST_F(ItemLevelSqlTest, RunsOnTheRunnerLevelsTwoToThree) {
    // Only detail items of class 4 come back (10 to 13). Item 12 '02.001' has FLevel 2, below 3,
    // so its level-2 columns are NULL; level-3 columns are NULL everywhere because no item has
    // FLevel above 3.
    ExpectRows(RunItemLevels(ItemLevelSql(4, "", "", "", true, 2, 3, 0)),
               {
                   {10, {"01.02", "钢材", "NULL", "NULL", "01.02.003"}},
                   {11, {"01.03", "铜材", "NULL", "NULL", "01.03.001"}},
                   {12, {"NULL", "NULL", "NULL", "NULL", "02.001"}},
                   {13, {"NULL", "NULL", "NULL", "NULL", "09"}},
               });
}

TEST_F(ItemLevelSqlTest, RunsOnTheRunnerWithBracketNamesAndARange) {
    // The prefix '01' drops items 12 and 13, and the range from 01.02.003 to 01.03.001 keeps 10
    // and 11.
    ExpectRows(RunItemLevels(ItemLevelSql(4, "01", "01.02.003", "01.03.001", true, 1, 2, 1)),
               {
                   {10, {"01", "[01]原材料", "01.02", "[01.02]钢材", "01.02.003"}},
                   {11, {"01", "[01]原材料", "01.03", "[01.03]铜材", "01.03.001"}},
               });
}

TEST_F(ItemLevelSqlTest, RunsOnTheRunnerWithShortCodes) {
    g_bLongNumber = false;
    // On FShortNumber, '001' to '003' keeps 003 and 001; 'S001' and '09' both sort above '003', so
    // items 12 and 13 drop out.
    ExpectRows(RunItemLevels(ItemLevelSql(4, "", "001", "003", true, 1, 1, 0)),
               {
                   {10, {"01", "原材料", "003"}},
                   {11, {"01", "原材料", "001"}},
               });
}

} // namespace
