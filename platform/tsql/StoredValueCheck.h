#pragma once
// Values another program stored in the database file's tables against their columns' types.
// SQLite's type affinity lets a decimal or datetime column keep a text ('abc'), an int column
// a fraction, any column a blob; read as they are, SQLite compares such a text above every
// number (so `FQty < 5` passes its row by without a word) and the runner's conversions read
// it as 0. A statement that reads such a column raises SQL Server's conversion error instead,
// naming the table, the column and the value.
//
// Which rows a statement looks at depends on its plan (an index seek passes rows by unread)
// and on the way it runs (in memory or in SQLite); so that every way gives the same answer,
// the check is by column: a statement raises when a column of the file's tables it reads holds
// such a value in any row. A column is looked at once (with the other columns of its table
// that the batch names, in the same pass) and is then known until the file changes under the
// session (another connection commits) or the session writes that table.
//
// What fits a column (NULL always does):
// - int, smallint, tinyint, bigint: a whole number in the type's range; bit: 0 or 1 (SQLite
//   keeps '12' or 12.0 stored there as the integer 12, so what stays a text, a fraction or a
//   blob there was never a number of the type);
// - decimal, numeric, money, float, real: a number (integer or floating point);
// - datetime and its kin: a text in the stored form "YYYY-MM-DD HH:MM:SS.mmm" of a day from
//   1753-01-01 to 9999-12-31 (any milliseconds). A text of a date in another form SQL Server
//   reads ('2024-01-05', '2024-01-05 10:30') fits too, but compares wrongly with the stored
//   form as it is: a column holding one is read through a conversion to the stored form
//   (InStoredForm), and one read through a view that cannot be converted raises;
// - char, varchar and their kin: anything but a blob;
// - a column of a type the runner does not know: anything.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tsql/SqlType.h"

struct sqlite3;
struct sqlite3_value;

namespace tsql {

class Catalog;
namespace native {
class TableReader;
}

// A column of a table or view of the database file that a statement reads.
struct ColumnRead {
    std::string table; // as the catalog names it
    std::string column;
    SqlType type;
    bool view = false;

    bool operator<(const ColumnRead& other) const;
};

class StoredValueCheck {
public:
    StoredValueCheck(sqlite3* db, Catalog& catalog);
    StoredValueCheck(const StoredValueCheck&) = delete;
    StoredValueCheck& operator=(const StoredValueCheck&) = delete;

    // Large tables are looked at in stretches on the reader's connections.
    void UseReader(native::TableReader* reader) { m_reader = reader; }

    // Raises SQL Server's conversion error when a column of `reads` holds, in any row, a value
    // that does not fit its type (the first such column in their order).
    void Require(const std::vector<ColumnRead>& reads);
    // Whether every date the datetime column of a table holds is in the stored form; false
    // when some is in another form, and the column is to be read through a conversion.
    bool InStoredForm(const ColumnRead& read);
    // Changes each time a column is found to hold dates in another form, so that what was
    // translated reading it as stored is translated again.
    uint64_t FormChanges() const { return m_formChanges; }

    // A batch begins (its transaction open): what another connection committed since the
    // last batch is no longer known. The names in its text are the columns looked at together.
    void BatchBegins(const std::string& batch);
    // A batch that EXEC runs: its names join those of the batch.
    void TextRuns(const std::string& text);
    // The session added or changed rows of a table of the file (`added`: the values it writes
    // are of their columns' types, but a default another program declared may not be), or
    // deleted some (a misfit may have gone with them).
    void TableWritten(const char* table, bool added);
    // Changes of the session were undone (a statement or transaction rolled back): the rows
    // back may be any that were there before.
    void ChangesUndone();

    // Registers the SQL function the look at a table runs on a connection (t_misfit).
    static void Register(sqlite3* db);

    // How a column's values are judged, by its declared type; Unchecked for any value.
    // DateRead: a date in any form SQL Server reads.
    enum class Rule : uint8_t { Unchecked, Int, SmallInt, TinyInt, BigInt, Bit, Decimal, Money,
                                Float, Date, Text, DateRead };
    static Rule RuleOf(const SqlType& type);
    // Whether a value of SQLite's storage class `storage` (SQLITE_INTEGER ...) fits the rule;
    // `integer` is an integer's value, `text` a text's bytes.
    static bool Fits(Rule rule, int storage, int64_t integer, std::string_view text);
    // The error (number and words) a value that does not fit raises, naming its table and
    // column.
    static void Describe(Rule rule, const std::string& table, const std::string& column,
                         sqlite3_value* value, long& number, std::string& text);

private:
    // What is known of a column: fits (number 0) or the error its first misfit raises; for a
    // datetime column, the first date it holds in another form than the stored one.
    struct Known {
        long number = 0;
        std::string text;
        std::string otherForm; // shown as a message shows it; empty when none
    };
    // A column being looked at, and by which rule.
    struct Entry {
        ColumnRead read;
        Rule rule;
    };
    const Known* Find(const std::string& table, const std::string& column) const;
    // Looks at the columns `reads` names of one table, with those the batch names, unless known.
    const Known& Look(const ColumnRead& read, const std::vector<ColumnRead>& reads);
    // Looks at the columns (of one table) and notes what each holds.
    void Verify(const std::string& table, std::vector<Entry> columns);
    // A row of the table in which some of the columns does not fit its rule, its values
    // into `row` (false when every row fits).
    struct Row;
    bool FirstMisfit(const std::string& table, const std::vector<Entry>& columns, Row& row);
    // The columns of the file's tables that reading column `column` of view `view` reads.
    std::vector<ColumnRead> ViewReads(const std::string& view, const std::string& column);
    void AddNames(const std::string& text);
    int64_t DataVersion();

    sqlite3* m_db;
    Catalog& m_catalog;
    native::TableReader* m_reader = nullptr;
    int64_t m_version = -1;
    uint64_t m_formChanges = 0;
    // By lower-case table name, then lower-case column name.
    std::map<std::string, std::map<std::string, Known>> m_known;
    std::set<std::string> m_names; // lower-case names the batch's text holds
    // The table TableWritten last forgot (wholly when m_lastAdded), until a column is known.
    std::string m_lastWritten;
    bool m_lastAdded = false;
};

} // namespace tsql
