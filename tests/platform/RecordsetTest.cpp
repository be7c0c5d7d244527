// The recordset: typed fields, cursor, filter, rows added one by one or in bulk.
#include "platform/ado/CellStore.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/RecordsetCell.h"
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "tests/platform/ErrorOf.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace {

// A recordset with one field of each kind, opened with no source, no rows yet.
std::shared_ptr<Recordset> MakeTyped() {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("FName", FieldType::Text, 5);
    rs->Fields().Append("FSmall", FieldType::SmallInt);
    rs->Fields().Append("FLong", FieldType::Integer);
    rs->Fields().Append("FQty", FieldType::Double);
    rs->Fields().Append("FPrice", FieldType::Decimal, 0, 10, 2);
    rs->Fields().Append("FDate", FieldType::Date);
    rs->Fields().Append("FFlag", FieldType::Boolean);
    rs->Open();
    return rs;
}

// Rows with keys and values, as the scheme reader gets them.
std::shared_ptr<Recordset> MakeScheme() {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("FKey", FieldType::Text, 255);
    rs->Fields().Append("FValue", FieldType::Text, 255);
    rs->Open();
    rs->AppendRow({"BDate", "2024-01-01"});
    rs->AppendRow({"EDate", "2024-01-31"});
    rs->AppendRow({"Item", "O'Neil"});
    rs->AppendRow({"item2", Variant::Null()});
    return rs;
}

TEST(RecordsetTest, CursorWalksBothWays) {
    auto rs = MakeScheme();
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_FALSE(rs->IsBOF());
    EXPECT_EQ(rs->Value("fkey"), Variant("BDate")); // the first row is current
    rs->MoveLast();
    EXPECT_EQ(rs->Value(size_t(0)), Variant("item2"));
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->Value("FKey"); }), ErrorNumber::NoCurrentRecord);
    rs->MovePrevious();
    rs->Move(-2);
    EXPECT_EQ(rs->Value("FKey"), Variant("EDate"));
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    rs->Move(-5); // before the first row: BOF
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_EQ(ErrorOf([&] { rs->MovePrevious(); }), ErrorNumber::NoCurrentRecord);
    rs->Move(10);
    EXPECT_TRUE(rs->IsEOF());
    rs->MoveFirst();
    EXPECT_EQ(rs->Value("FKey"), Variant("BDate"));
}

TEST(RecordsetTest, EmptyOpenAndClosed) {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("F", FieldType::Text, 10);
    EXPECT_EQ(ErrorOf([&] { rs->RecordCount(); }), ErrorNumber::ObjectClosed);
    EXPECT_EQ(ErrorOf([&] { rs->IsEOF(); }), ErrorNumber::ObjectClosed);
    rs->Open();
    EXPECT_EQ(ErrorOf([&] { rs->Open(); }), ErrorNumber::ObjectOpen);
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Append("G", FieldType::Text, 1); }),
              ErrorNumber::ObjectOpen);
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_EQ(rs->RecordCount(), 0);
    rs->MoveFirst(); // allowed on an empty recordset
    EXPECT_TRUE(rs->IsEOF());
    rs->Close();
    EXPECT_EQ(ErrorOf([&] { rs->Close(); }), ErrorNumber::ObjectClosed);
    EXPECT_EQ(rs->Fields().Count(), 1);
}

TEST(RecordsetTest, FilterShowsMatchingRowsAndClears) {
    auto rs = MakeScheme();
    rs->SetFilter("FKey='EDate'");
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Value("FValue"), Variant("2024-01-31"));
    rs->SetFilter("FKey = 'item'"); // texts compare without regard to case
    EXPECT_EQ(rs->Value("FValue"), Variant("O'Neil"));
    rs->SetFilter("FValue='O''Neil'"); // doubled quote inside the literal
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->SetFilter("FKey='Nothing here'");
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_EQ(ErrorOf([&] { rs->Value("FValue"); }), ErrorNumber::NoCurrentRecord);
    rs->SetFilter("FKey='item2'");
    EXPECT_TRUE(rs->Value("FValue").IsNull());
    rs->SetFilter("");
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(rs->Value("FKey"), Variant("BDate"));
    // Through the member names, with the numeric "no filter" too.
    CallByName(rs, "Filter", CallKind::PropertyLet, {"FKey='BDate' AND FValue<>'x'"});
    EXPECT_EQ(CallByName(rs, "RecordCount", CallKind::PropertyGet), Variant(1));
    CallByName(rs, "Filter", CallKind::PropertyLet, {0});
    EXPECT_EQ(rs->RecordCount(), 4);
    for (const char* bad : {"NoField='x'", "FKey='open", "FKey ~ 'x'", "FKey='a' OR FKey='b'"}) {
        EXPECT_EQ(ErrorOf([&] { rs->SetFilter(bad); }), ErrorNumber::BadArguments) << bad;
    }
}

TEST(RecordsetTest, FilterOnNumbersAndDates) {
    auto rs = MakeTyped();
    rs->AppendRow(
        {"a", int16_t(1), 10, 1.5, 2.25, Variant::FromDate(DateSerial(2024, 1, 1)), true});
    rs->AppendRow(
        {"b", int16_t(2), 20, 2.5, 3.75, Variant::FromDate(DateSerial(2024, 2, 1)), false});
    rs->SetFilter("FLong >= 15");
    EXPECT_EQ(rs->Value("FName"), Variant("b"));
    rs->SetFilter("FDate = '2024-01-01'");
    EXPECT_EQ(rs->Value("FName"), Variant("a"));
    rs->SetFilter("FPrice < 3");
    EXPECT_EQ(rs->RecordCount(), 1);
}

TEST(RecordsetTest, ValuesAreStoredAsTheFieldsType) {
    auto rs = MakeTyped();
    rs->AddNew();
    rs->SetValue("FName", 12);
    rs->SetValue("FSmall", "12.5");
    rs->SetValue("FLong", 7.5);
    rs->SetValue("FQty", "3");
    rs->SetValue("FPrice", 2.675);
    rs->SetValue("FDate", "2024-03-05");
    rs->SetValue("FFlag", "True");
    rs->Update();
    const struct {
        const char* field;
        VarType type;
        Variant value;
    } expected[] = {
        {"FName", VarType::String, Variant("12")},
        {"FSmall", VarType::Integer, Variant(12)},
        {"FLong", VarType::Long, Variant(8)},
        {"FQty", VarType::Double, Variant(3.0)},
        {"FPrice", VarType::Double, Variant(2.68)},
        {"FDate", VarType::Date, Variant::FromDate(DateSerial(2024, 3, 5))},
        {"FFlag", VarType::Boolean, Variant(true)},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.field);
        EXPECT_EQ(rs->Value(e.field).Type(), e.type);
        EXPECT_EQ(rs->Value(e.field), e.value);
    }
    EXPECT_EQ(rs->Value("FPrice").ToString(), "2.68"); // no binary noise
    // A row added but not assigned holds Nulls; Empty assigned is Null too.
    rs->AddNew();
    rs->SetValue("FName", Variant());
    rs->Update();
    EXPECT_TRUE(rs->Value("FName").IsNull());
    EXPECT_TRUE(rs->Value("FQty").IsNull());
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->AbsolutePosition(), 2); // the last row added stays current
}

TEST(RecordsetTest, ValuesThatDoNotFitAreRefused) {
    auto rs = MakeTyped();
    rs->AddNew();
    const struct {
        const char* field;
        Variant value;
        long error;
    } cases[] = {
        {"FName", "toolong", ErrorNumber::DataOverflow},
        {"FName", "五个汉字啊", 0}, // five characters fit a size of five
        {"FName", "六个汉字啊啊", ErrorNumber::DataOverflow},
        {"FSmall", 40000, ErrorNumber::DataOverflow},
        {"FSmall", -32768, 0},
        {"FLong", 3e9, ErrorNumber::DataOverflow},
        {"FLong", "abc", ErrorNumber::DataConversion},
        {"FQty", "12kg", ErrorNumber::DataConversion},
        {"FPrice", 99999999.99, 0},
        {"FPrice", 100000000.0, ErrorNumber::DataOverflow},
        {"FDate", "not a date", ErrorNumber::DataConversion},
        {"FFlag", "maybe", ErrorNumber::DataConversion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.DebugString());
        EXPECT_EQ(ErrorOf([&] { rs->SetValue(c.field, c.value); }), c.error);
    }
    try {
        rs->SetValue("FName", "toolong");
    } catch (const AutomationError& e) {
        EXPECT_NE(e.Description().find("FName"), std::string::npos) << e.Description();
    }
    EXPECT_EQ(ErrorOf([&] { rs->Value("FMissing"); }), ErrorNumber::ItemNotFound);
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Item(size_t(7)); }), ErrorNumber::ItemNotFound);
}

TEST(RecordsetTest, AppendRowChecksLikeAnAssignmentAndKeepsTheRowWhole) {
    auto rs = MakeTyped();
    rs->AppendRow({"ok", 1, 2, 3, 4, "2024-01-01", 0});
    EXPECT_EQ(rs->Value("FSmall").Type(), VarType::Integer);
    EXPECT_EQ(rs->Value("FDate").Type(), VarType::Date);
    EXPECT_EQ(ErrorOf([&] {
                  rs->AppendRow({"too long", 1, 2, 3, 4, Variant(), true});
              }),
              ErrorNumber::DataOverflow);
    EXPECT_EQ(ErrorOf([&] { rs->AppendRow({"x"}); }), ErrorNumber::BadArguments);
    EXPECT_EQ(rs->RecordCount(), 1);
}

TEST(RecordsetTest, RepeatedNamesOnlyFromProducers) {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("FQty", FieldType::Double);
    EXPECT_EQ(ErrorOf([&] { rs->Fields().Append("fqty", FieldType::Text, 5); }),
              ErrorNumber::ObjectAlreadyInCollection);
    EXPECT_EQ(rs->Fields().Count(), 1);
    // A server result set may repeat a name: kept as given, by name the first one.
    rs->Fields().AppendAllowingDuplicate("FQTY", FieldType::Text, 5);
    rs->Fields().AppendAllowingDuplicate("FName", FieldType::Text, 5);
    rs->AppendRow({1.5, "x", "n"});
    ASSERT_EQ(rs->Fields().Count(), 3);
    EXPECT_EQ(rs->Fields().Item(size_t{1})->Name(), "FQTY");
    EXPECT_EQ(rs->Value("FQty"), Variant(1.5));
    EXPECT_EQ(rs->Value(size_t{1}), Variant("x"));
    EXPECT_EQ(rs->Value("FName"), Variant("n"));
    EXPECT_EQ(rs->Fields().IndexOf("fname"), 2);
    rs->SetFilter("FQty > 1");
    EXPECT_EQ(rs->RecordCount(), 1);
}

TEST(RecordsetTest, CancelUpdateTakesBackAnEditOrANewRow) {
    auto rs = MakeScheme();
    rs->SetValue("FValue", "changed");
    rs->CancelUpdate();
    EXPECT_EQ(rs->Value("FValue"), Variant("2024-01-01"));
    rs->AddNew();
    rs->SetValue("FKey", "new");
    rs->CancelUpdate();
    EXPECT_EQ(rs->RecordCount(), 4);
    rs->SetValue("FValue", "kept");
    rs->MoveNext(); // moving on keeps the edit
    rs->MovePrevious();
    EXPECT_EQ(rs->Value("FValue"), Variant("kept"));
}

TEST(RecordsetTest, ReachedByMemberNames) {
    RegisterAdoClasses();
    ObjectRef rs = CreateObject("ADODB.Recordset");
    ObjectRef fields = CallByName(rs, "Fields", CallKind::PropertyGet).ToObject();
    CallByName(fields, "Append", CallKind::Method, {"FNumber", 202, 355});
    CallByName(fields, "Append", CallKind::Method, {"FQty", 5, 200});
    CallByName(fields, "Append", CallKind::Method, {"FSumSort", 3, 0});
    CallByName(rs, "Open", CallKind::Method);
    CallByName(rs, "AddNew", CallKind::Method);
    CallByName(rs, "", CallKind::PropertyLet, {"FNumber", "1.01.001"}); // rs("FNumber") = ...
    CallByName(rs, "Fields", CallKind::PropertyLet, {"fqty", "2.5"});
    CallByName(rs, "Update", CallKind::Method);
    EXPECT_EQ(CallByName(rs, "EOF", CallKind::PropertyGet), Variant(false));
    ObjectRef field = CallByName(rs, "", CallKind::PropertyGet, {"FQTY"}).ToObject();
    EXPECT_EQ(CallByName(field, "Value", CallKind::PropertyGet), Variant(2.5));
    EXPECT_EQ(CallByName(field, "Name", CallKind::PropertyGet), Variant("FQty"));
    EXPECT_EQ(CallByName(field, "Type", CallKind::PropertyGet), Variant(5));
    EXPECT_EQ(Variant(field).ToString(), "2.5"); // a field converts through its Value
    ObjectRef byNumber = CallByName(fields, "Item", CallKind::PropertyGet, {2}).ToObject();
    EXPECT_TRUE(CallByName(byNumber, "Value", CallKind::PropertyGet).IsNull());
    EXPECT_EQ(CallByName(fields, "Count", CallKind::PropertyGet), Variant(3));
}

// The cell a typed producer hands over for a value.
RecordsetCell CellOf(const Variant& v) {
    RecordsetCell c;
    c.type = v.Type();
    switch (v.Type()) {
    case VarType::Boolean:
        c.b = v.ToBoolean();
        break;
    case VarType::Integer:
        c.i16 = v.ToInteger();
        break;
    case VarType::Long:
        c.i32 = v.ToLong();
        break;
    case VarType::Double:
    case VarType::Date:
        c.d = v.ToDouble();
        break;
    case VarType::String:
        c.s = *v.GetIfString();
        break;
    default:
        break;
    }
    return c;
}

// The same kind and value; floating point bit for bit (-0, NaN).
void ExpectSame(const Variant& got, const Variant& want) {
    ASSERT_EQ(got.Type(), want.Type()) << got.DebugString() << " / " << want.DebugString();
    if (want.Type() == VarType::Double || want.Type() == VarType::Date) {
        EXPECT_EQ(std::bit_cast<uint64_t>(got.ToDouble()),
                  std::bit_cast<uint64_t>(want.ToDouble()));
    } else {
        EXPECT_EQ(got, want);
    }
}

TEST(RecordsetTest, EveryKindComesBackExactlyThroughEachWayIn) {
    using Limits = std::numeric_limits<double>;
    const std::string longText = std::string(17 << 20, 'x') + "end"; // past 24 bits of length
    const struct {
        const char* what;
        FieldType type;
        Variant value;
    } cases[] = {
        {"empty", FieldType::Text, Variant()},
        {"null", FieldType::Double, Variant::Null()},
        {"true", FieldType::Boolean, Variant(true)},
        {"false", FieldType::Boolean, Variant(false)},
        {"int16 min", FieldType::SmallInt, Variant(int16_t{-32768})},
        {"int16 max", FieldType::SmallInt, Variant(int16_t{32767})},
        {"int16 -1", FieldType::SmallInt, Variant(int16_t{-1})},
        {"int32 min", FieldType::Integer, Variant(std::numeric_limits<int32_t>::min())},
        {"int32 max", FieldType::Integer, Variant(std::numeric_limits<int32_t>::max())},
        {"int32 -1", FieldType::Integer, Variant(int32_t{-1})},
        {"double", FieldType::Double, Variant(0.1 + 0.2)},
        {"minus zero", FieldType::Double, Variant(-0.0)},
        {"denormal", FieldType::Double, Variant(Limits::denorm_min())},
        {"largest", FieldType::Double, Variant(-Limits::max())},
        {"infinity", FieldType::Double, Variant(Limits::infinity())},
        {"nan", FieldType::Double, Variant(Limits::quiet_NaN())},
        {"date and time", FieldType::Date,
         Variant::FromDate(DateSerial(2024, 2, 29) + TimeSerial(13, 5, 7))},
        {"date before 1899", FieldType::Date, Variant::FromDate(DateSerial(1066, 10, 14))},
        {"no text", FieldType::Text, Variant("")},
        {"embedded NUL", FieldType::Text, Variant(std::string("a\0b\0", 4))},
        {"only NUL", FieldType::Text, Variant(std::string(1, '\0'))},
        {"UTF-8", FieldType::Text, Variant("五个汉字啊 – Ünïcödé 😀")},
        {"long text", FieldType::Text, Variant(longText)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto make = [&] {
            auto rs = std::make_shared<Recordset>();
            rs->Fields().Append("F", c.type);
            return rs;
        };
        // An assignment, unlike a producer's cell, makes Empty a Null.
        static const Variant null = Variant::Null();
        const Variant& assigned = c.value.IsEmpty() ? null : c.value;

        auto byCells = make();
        const RecordsetCell cell = CellOf(c.value);
        byCells->AppendCells(&cell, 1);
        ExpectSame(byCells->Value(size_t{0}), c.value);

        auto byRow = make();
        byRow->AppendRow({c.value});
        ExpectSame(byRow->Value(size_t{0}), assigned);

        auto byEdit = make();
        byEdit->Open();
        byEdit->AddNew();
        byEdit->SetValue(size_t{0}, c.value);
        byEdit->Update();
        ExpectSame(byEdit->Value(size_t{0}), assigned);
    }
    // A cell cannot hold an object: a producer's object cell is stored as Null.
    Recordset rs;
    rs.Fields().Append("F", FieldType::Text);
    RecordsetCell object;
    object.type = VarType::Object;
    rs.AppendCells(&object, 1);
    EXPECT_TRUE(rs.Value(size_t{0}).IsNull());
}

// Rows of every field kind, Nulls among them, texts of every length up to 40 bytes with NULs
// and multi-byte characters; enough of them to span many blocks of storage.
Variant MixedValue(long row, size_t field) {
    if ((row + static_cast<long>(field)) % 7 == 0) {
        return Variant::Null();
    }
    switch (field) {
    case 0: {
        std::string s;
        for (long i = 0; i < row % 41; ++i) {
            s += i % 13 == 5 ? '\0' : static_cast<char>('a' + (row + i) % 26);
        }
        return Variant(s);
    }
    case 1:
        return Variant(static_cast<int16_t>(row * 37 - 20000));
    case 2:
        return Variant(static_cast<int32_t>(row * 1000003));
    case 3:
        return Variant(static_cast<double>(row) / 3);
    case 4:
        return Variant::FromDate(DateSerial(2020, 1, 1) + static_cast<double>(row) / 4);
    case 5:
        return Variant(row % 2 == 0);
    default:
        return Variant("é" + std::to_string(row) + "中");
    }
}

std::shared_ptr<Recordset> MakeMixed() {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("FText", FieldType::Text);
    rs->Fields().Append("FSmall", FieldType::SmallInt);
    rs->Fields().Append("FLong", FieldType::Integer);
    rs->Fields().Append("FQty", FieldType::Double);
    rs->Fields().Append("FDate", FieldType::Date);
    rs->Fields().Append("FFlag", FieldType::Boolean);
    rs->Fields().Append("FName", FieldType::Text, 20);
    return rs;
}

constexpr size_t kMixedFields = 7;

TEST(RecordsetTest, AppendCellsRowsReadBackAsAppendRowRows) {
    const long rows = 5000;
    auto byCells = MakeMixed();
    auto byRow = MakeMixed();
    RecordsetCell wrong;
    EXPECT_EQ(ErrorOf([&] { byCells->AppendCells(&wrong, 1); }), ErrorNumber::BadArguments);
    EXPECT_FALSE(byCells->IsOpen());
    for (long r = 0; r < rows; ++r) {
        std::vector<Variant> values;
        std::vector<RecordsetCell> cells;
        for (size_t f = 0; f < kMixedFields; ++f) {
            values.push_back(MixedValue(r, f));
        }
        for (const Variant& v : values) {
            cells.push_back(CellOf(v));
        }
        byCells->AppendCells(cells.data(), cells.size());
        byRow->AppendRow(values);
        if (r == 0) { // opened, and the first row is current
            EXPECT_TRUE(byCells->IsOpen());
            EXPECT_EQ(byCells->AbsolutePosition(), 1);
        }
    }
    ASSERT_EQ(byCells->RecordCount(), rows);
    ASSERT_EQ(byRow->RecordCount(), rows);
    long r = 0;
    for (byRow->MoveFirst(); !byRow->IsEOF(); byRow->MoveNext(), byCells->MoveNext(), ++r) {
        for (size_t f = 0; f < kMixedFields; ++f) {
            const Variant got = byCells->Value(f);
            ASSERT_EQ(got, byRow->Value(f)) << "row " << r << " field " << f;
            ASSERT_EQ(got.Type(), MixedValue(r, f).Type()) << "row " << r << " field " << f;
            ASSERT_EQ(got, MixedValue(r, f)) << "row " << r << " field " << f;
        }
    }
    EXPECT_EQ(r, rows);
}

// Rows added in bulk (column by column, stretch by stretch) and one by one across the
// store's segments (doubling, then all alike from 65536 rows on) read back as written.
TEST(RecordsetTest, RowsAcrossManySegmentsReadBackAsWritten) {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("FRow", FieldType::Integer);
    rs->Fields().Append("FTwice", FieldType::Integer);
    rs->Open();
    auto cell = [](long v) {
        RecordsetCell c;
        c.type = VarType::Long;
        c.i32 = static_cast<int32_t>(v);
        return c;
    };
    long next = 0;
    auto bulk = [&](size_t count) {
        rs->AppendRows(count, [&](CellStore& store, size_t first) {
            for (size_t field = 0; field < 2; ++field) {
                store.PrepareColumn(field);
                for (size_t r = 0; r < count;) {
                    const CellStore::ColumnCells at = store.Stretch(field, first + r);
                    for (size_t i = 0; i < at.count && r < count; ++i, ++r) {
                        const long v = next + static_cast<long>(r);
                        CellStore::PutPlain(at.kinds + i, at.payloads + i,
                                            cell(field == 0 ? v : 2 * v));
                    }
                }
            }
        });
        next += static_cast<long>(count);
    };
    auto single = [&](size_t count) {
        for (size_t r = 0; r < count; ++r, ++next) {
            const RecordsetCell cells[] = {cell(next), cell(2 * next)};
            rs->AppendCells(cells, 2);
        }
    };
    bulk(65000);  // within the doubling segments
    single(600);  // past their end at 65520 rows
    bulk(140000); // over several segments of 65536 rows
    single(7);
    bulk(1);
    ASSERT_EQ(rs->RecordCount(), next);
    long r = 0;
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext(), ++r) {
        ASSERT_EQ(rs->Value(size_t{0}).ToLong(), r);
        ASSERT_EQ(rs->Value(size_t{1}).ToLong(), 2 * r);
    }
    EXPECT_EQ(r, next);
}

TEST(RecordsetTest, EditsOfStoredCellsAreTakenBackWhole) {
    auto rs = MakeMixed();
    for (long r = 0; r < 3; ++r) {
        std::vector<RecordsetCell> cells;
        std::vector<Variant> values;
        for (size_t f = 0; f < kMixedFields; ++f) {
            values.push_back(MixedValue(r + 30, f));
        }
        for (const Variant& v : values) {
            cells.push_back(CellOf(v));
        }
        rs->AppendCells(cells.data(), cells.size());
    }
    auto expectRow = [&](long r) {
        for (size_t f = 0; f < kMixedFields; ++f) {
            ExpectSame(rs->Value(f), MixedValue(r + 30, f));
        }
    };
    rs->MoveNext();
    rs->SetValue("FText", "a replacement longer than the text it replaces");
    rs->SetValue("FSmall", 7);
    rs->SetValue("FQty", Variant::Null());
    rs->SetValue("FFlag", true);
    EXPECT_EQ(rs->Value("FText"), Variant("a replacement longer than the text it replaces"));
    EXPECT_EQ(rs->Value("FSmall"), Variant(int16_t{7}));
    rs->CancelUpdate();
    expectRow(1);
    // Texts stored afterwards do not disturb the restored row; a cancelled new row leaves
    // nothing behind in the row that takes its place.
    rs->AddNew();
    rs->SetValue("FText", "cancelled");
    rs->SetValue("FLong", 99);
    rs->CancelUpdate();
    EXPECT_EQ(rs->RecordCount(), 3);
    const RecordsetCell nulls[kMixedFields] = {};
    rs->AppendCells(nulls, kMixedFields);
    rs->MoveLast();
    for (size_t f = 0; f < kMixedFields; ++f) {
        EXPECT_TRUE(rs->Value(f).IsNull()) << f;
    }
    rs->MoveFirst();
    expectRow(0);
    rs->MoveNext();
    expectRow(1);
    rs->MoveNext();
    expectRow(2);
}

// Columns whose cells repeat a few distinct cells take a compact form once a segment is full;
// each column here has a pattern of cells, and every one reads back as written: kinds, values
// and texts, in segments sealed or not, after edits and after rows taken back into a sealed
// segment.
struct SealedColumn {
    const char* name;
    RecordsetCell (*cell)(size_t row);
};

RecordsetCell LongCell(int32_t v) {
    RecordsetCell c;
    c.type = VarType::Long;
    c.i32 = v;
    return c;
}

RecordsetCell TextCell(std::string_view text, uint32_t key) {
    RecordsetCell c;
    c.type = VarType::String;
    c.s = text;
    c.textKey = key;
    return c;
}

const char* const kNames[] = {"", "机加工车间", "总装一线", "个", "盒"};

const SealedColumn kSealedColumns[] = {
    {"all NULL", [](size_t) { return RecordsetCell{}; }},
    {"one number", [](size_t) { return LongCell(0); }},
    {"a few numbers", [](size_t r) { return LongCell(static_cast<int32_t>(r % 7) * 1000); }},
    {"NULL among numbers",
     [](size_t r) { return r % 10 == 3 ? RecordsetCell{} : LongCell(static_cast<int32_t>(r % 3)); }},
    {"thousands of numbers", [](size_t r) { return LongCell(static_cast<int32_t>(r / 16)); }},
    {"thousands of whole doubles", // payloads whose low bits are all clear
     [](size_t r) {
         RecordsetCell c;
         c.type = VarType::Double;
         c.d = static_cast<double>(r / 16 % 3000) * 8;
         return c;
     }},
    {"all distinct doubles",
     [](size_t r) {
         RecordsetCell c;
         c.type = VarType::Double;
         c.d = static_cast<double>(r) + 0.25;
         return c;
     }},
    {"texts stored once", [](size_t r) { return TextCell(kNames[r % 5], static_cast<uint32_t>(r % 5 + 1)); }},
    {"kinds mixed",
     [](size_t r) {
         RecordsetCell c;
         switch (r % 4) {
         case 0:
             c.type = VarType::Boolean;
             c.b = r % 8 == 0;
             break;
         case 1:
             c.type = VarType::Integer;
             c.i16 = -1;
             break;
         case 2:
             c.type = VarType::Date;
             c.d = 45000.5;
             break;
         default:
             c.type = VarType::Empty;
         }
         return c;
     }},
};
constexpr size_t kSealedWidth = std::size(kSealedColumns);

Variant ValueOfCell(const RecordsetCell& c) {
    switch (c.type) {
    case VarType::Empty:
        return Variant();
    case VarType::Boolean:
        return Variant(c.b);
    case VarType::Integer:
        return Variant(c.i16);
    case VarType::Long:
        return Variant(c.i32);
    case VarType::Double:
        return Variant(c.d);
    case VarType::Date:
        return Variant::FromDate(c.d);
    case VarType::String:
        return Variant(c.s);
    default:
        return Variant::Null();
    }
}

void ExpectRowsAsWritten(const CellStore& store, size_t rows) {
    ASSERT_EQ(store.RowCount(), rows);
    for (size_t r = 0; r < rows; ++r) {
        for (size_t f = 0; f < kSealedWidth; ++f) {
            const RecordsetCell want = kSealedColumns[f].cell(r);
            ASSERT_EQ(store.Kind(r, f), want.type) << kSealedColumns[f].name << " row " << r;
            const Variant got = store.Value(r, f);
            ASSERT_EQ(got.Type(), want.type) << kSealedColumns[f].name << " row " << r;
            if (want.type == VarType::String) {
                ASSERT_EQ(store.Text(r, f), want.s) << kSealedColumns[f].name << " row " << r;
            } else if (want.type != VarType::Null && want.type != VarType::Empty) {
                ASSERT_EQ(got, ValueOfCell(want)) << kSealedColumns[f].name << " row " << r;
            }
        }
    }
    // The same cells read a column at a time, in runs that cross the segments' ends.
    std::vector<RecordsetCell> run(1009);
    for (size_t f = 0; f < kSealedWidth; ++f) {
        for (size_t first = 0; first < rows; first += run.size()) {
            const size_t count = std::min(run.size(), rows - first);
            store.ReadColumn(f, first, count, run.data());
            for (size_t k = 0; k < count; ++k) {
                const RecordsetCell want = kSealedColumns[f].cell(first + k);
                const RecordsetCell& got = run[k];
                ASSERT_EQ(got.type, want.type) << kSealedColumns[f].name << " row " << first + k;
                if (want.type == VarType::String) {
                    ASSERT_EQ(got.s, want.s) << kSealedColumns[f].name << " row " << first + k;
                } else if (want.type != VarType::Null && want.type != VarType::Empty) {
                    ASSERT_EQ(ValueOfCell(got), ValueOfCell(want))
                        << kSealedColumns[f].name << " row " << first + k;
                }
            }
        }
    }
}

// Rows past the doubling segments, over several full ones, and a last one partly filled.
constexpr size_t kSealedRows = 200000;

TEST(RecordsetTest, SealedColumnsReadBackAsWrittenRowByRow) {
    CellStore store;
    store.SetWidth(kSealedWidth);
    std::vector<RecordsetCell> cells(kSealedWidth);
    for (size_t r = 0; r < kSealedRows; ++r) {
        for (size_t f = 0; f < kSealedWidth; ++f) {
            cells[f] = kSealedColumns[f].cell(r);
        }
        store.AppendCells(cells.data());
    }
    ExpectRowsAsWritten(store, kSealedRows);
    // Sealed as they filled: well under nine bytes a cell, the last segment and the column of
    // distinct doubles held in full.
    EXPECT_LT(store.CellBytes(), kSealedRows * kSealedWidth * 9 * 3 / 5);
    // Rows taken back into a sealed segment and written again.
    for (size_t r = 0; r < 70000; ++r) {
        store.PopRow();
    }
    for (size_t r = kSealedRows - 70000; r < kSealedRows; ++r) {
        for (size_t f = 0; f < kSealedWidth; ++f) {
            cells[f] = kSealedColumns[f].cell(r);
        }
        store.AppendCells(cells.data());
    }
    ExpectRowsAsWritten(store, kSealedRows);
}

TEST(RecordsetTest, SealedColumnsReadBackAsWrittenInBulk) {
    CellStore store;
    store.SetWidth(kSealedWidth);
    for (size_t f = 0; f < kSealedWidth; ++f) {
        for (uint32_t key = 1; key <= 5; ++key) {
            store.StoreKeyedText(kNames[key - 1], key);
        }
    }
    auto fill = [&](size_t first, size_t count) {
        store.AppendUnfilled(count);
        for (size_t f = 0; f < kSealedWidth; ++f) {
            store.PrepareColumn(f);
            for (size_t r = 0; r < count;) {
                const CellStore::ColumnCells at = store.Stretch(f, first + r);
                for (size_t i = 0; i < at.count && r < count; ++i, ++r) {
                    const RecordsetCell c = kSealedColumns[f].cell(first + r);
                    uint64_t payload = 0;
                    if (c.type != VarType::String) {
                        CellStore::PutPlain(at.kinds + i, at.payloads + i, c);
                    } else {
                        ASSERT_TRUE(store.KeyedText(c.textKey, payload));
                        CellStore::PutTextPayload(at.kinds + i, at.payloads + i, payload);
                    }
                }
            }
            for (size_t s = 0; s < store.SegmentCount(); ++s) {
                store.Seal(f, s);
            }
        }
    };
    fill(0, kSealedRows - 1000);
    const size_t sealed = store.CellBytes();
    EXPECT_LT(sealed, kSealedRows * kSealedWidth * 9 * 3 / 5);
    // More rows after a partly filled segment, which stayed as it was and is written on.
    fill(kSealedRows - 1000, 1000);
    ExpectRowsAsWritten(store, kSealedRows);
    // An edit opens up the sealed segment it falls in; the other rows stay as they were.
    const CellStore::RowImage before = store.SaveRow(100000);
    store.SetValue(100000, 0, Variant("edited"));
    store.SetValue(100000, 2, Variant(int32_t{-5}));
    EXPECT_EQ(store.Value(100000, 0), Variant("edited"));
    EXPECT_EQ(store.Value(100000, 2), Variant(int32_t{-5}));
    EXPECT_TRUE(store.Value(100001, 0).IsNull());
    EXPECT_GT(store.CellBytes(), sealed);
    store.RestoreRow(100000, before);
    ExpectRowsAsWritten(store, kSealedRows);
}

TEST(RecordsetTest, FilterReadsAppendedCells) {
    auto rs = MakeMixed();
    auto append = [&](const char* text, double qty, double date) {
        const std::vector<Variant> values = {
            Variant(text),           Variant(int16_t{0}), Variant(0), Variant(qty),
            Variant::FromDate(date), Variant::Null(),     Variant()};
        std::vector<RecordsetCell> cells;
        for (const Variant& v : values) {
            cells.push_back(CellOf(v));
        }
        rs->AppendCells(cells.data(), cells.size());
    };
    append("Bolt", 1.5, DateSerial(2024, 1, 1));
    append("nut", 2.5, DateSerial(2024, 2, 1));
    append("BOLT", 3.5, DateSerial(2024, 3, 1));
    rs->SetFilter("FText = 'bolt'");
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->SetFilter("FText > 'Bolt' AND FQty >= 2.5");
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Value("FText"), Variant("nut"));
    rs->SetFilter("FDate < '2024-02-15'");
    EXPECT_EQ(rs->RecordCount(), 2);
    // Null and Empty cells match nothing.
    rs->SetFilter("FFlag = 0");
    EXPECT_EQ(rs->RecordCount(), 0);
    rs->SetFilter("FName <> 'x'");
    EXPECT_EQ(rs->RecordCount(), 0);
    // Rows appended under a filter show when they pass it.
    rs->SetFilter("FQty > 3");
    append("washer", 4.5, DateSerial(2024, 4, 1));
    append("pin", 0.5, DateSerial(2024, 5, 1));
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->MoveLast();
    EXPECT_EQ(rs->Value("FText"), Variant("washer"));
    // Cells read in blocks go through the filter too, and leave the cursor where it is.
    RecordsetCell texts[2];
    rs->ReadCells(0, 0, 2, texts);
    EXPECT_EQ(texts[0].s, "BOLT");
    EXPECT_EQ(texts[1].s, "washer");
    RecordsetCell qty;
    rs->ReadCells(3, 1, 1, &qty);
    EXPECT_EQ(qty.type, VarType::Double);
    EXPECT_EQ(qty.d, 4.5);
    EXPECT_EQ(rs->Value("FText"), Variant("washer"));
    EXPECT_EQ(ErrorOf([&] { rs->ReadCells(0, 1, 2, texts); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->ReadCells(7, 0, 1, texts); }), ErrorNumber::ItemNotFound);
}

} // namespace
