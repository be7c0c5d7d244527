// The records a report hands to the host: their keys in the order written, the caption
// markers, title ordering and the display properties with their tool entries.
#include "platform/automation/ItemList.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Property.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/frame/TitleLine.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

std::vector<std::string> KeysOf(const NamedValues& record) {
    return record.Keys();
}

TEST(OutputRecords, ResultStartsNotOkWithEmptyErrorAndKeepsItsIdentity) {
    auto result = Result::Create();
    EXPECT_EQ(KeysOf(*result), (std::vector<std::string>{"OK", "Error"}));
    EXPECT_EQ(result->Value("OK"), Variant(false));
    EXPECT_EQ(result->Value("Error"), Variant(""));

    Result::Set(*result, true, "");
    Result::SetOK(*result, false);
    EXPECT_FALSE(Result::IsOK(*result));
    EXPECT_EQ(result->Count(), 2);
}

TEST(OutputRecords, ResultOkReadsOnlyTrueAsTrue) {
    NamedValues result;
    EXPECT_FALSE(Result::IsOK(result)); // missing
    result.SetValue("OK", Variant::Null());
    EXPECT_FALSE(Result::IsOK(result));
    result.SetValue("OK", "not a flag");
    EXPECT_FALSE(Result::IsOK(result));
    result.SetValue("OK", true);
    EXPECT_TRUE(Result::IsOK(result));
}

TEST(OutputRecords, ColumnDescriptorKeysInTheOrderWritten) {
    auto plain = ColumnDescriptor::Create("物料代码$", "", "1", "FItemNumber", 1);
    EXPECT_EQ(KeysOf(*plain), (std::vector<std::string>{"FColCaption", "FHeadSecond", "FColType",
                                                        "FColName", "FVisible"}));
    EXPECT_EQ(plain->Value("FVisible").Type(), VarType::Long);

    auto decimals = ColumnDescriptor::CreateWithDecimalField("数量$", "", "2", "FQty", 1, "FDec");
    EXPECT_EQ(decimals->KeyAt(5), "FQtyDecimalField");
    auto forceHide = ColumnDescriptor::CreateWithForceHide("数量$", "", "2", "FQty", 0, 0);
    EXPECT_EQ(forceHide->KeyAt(5), "FForceHide");
    EXPECT_EQ(forceHide->Value("FForceHide"), Variant(int32_t{0}));
}

struct MarkerCase {
    const char* caption;
    bool bothRows;
    int extent;
    const char* bare;
};

TEST(OutputRecords, CaptionMarkers) {
    const MarkerCase cases[] = {
        {"物料代码$", true, 0, "物料代码"},
        {"已发料+|+|+|", false, 3, "已发料"},
        {"报废原因(01)+|", false, 1, "报废原因(01)"},
        {"", false, 0, ""},
        {"单价", false, 0, "单价"},
        {"a$b", false, 0, "a$b"},
    };
    for (const MarkerCase& c : cases) {
        ColumnDescriptor column =
            ColumnDescriptor::From(*ColumnDescriptor::Create(c.caption, "", "2", "F", 1));
        EXPECT_EQ(column.SpansBothRows(), c.bothRows) << c.caption;
        EXPECT_EQ(column.GroupExtent(), c.extent) << c.caption;
        EXPECT_EQ(column.BareCaption(), c.bare) << c.caption;
    }
}

TEST(OutputRecords, ColumnDescriptorReadsHiddenColumnsAndMissingKeys) {
    NamedValues record;
    record.SetValue("FColName", "FQty");
    ColumnDescriptor column = ColumnDescriptor::From(record);
    EXPECT_TRUE(column.visible);
    EXPECT_EQ(column.caption, "");

    column = ColumnDescriptor::From(*ColumnDescriptor::Create("数量$", "", " 2", "FQty", 0));
    EXPECT_FALSE(column.visible);
    EXPECT_TRUE(column.IsQuantity());
}

TEST(OutputRecords, TitleLineRangesAndOrderByIndex) {
    EXPECT_EQ(TitleLine::RangeText("", "", "所有物料"), "所有物料");
    EXPECT_EQ(TitleLine::RangeText("A01", "", "所有物料"), "A01 -- ");
    EXPECT_EQ(TitleLine::RangeText("", "B02", "所有物料"), " -- B02");
    EXPECT_EQ(TitleLine::RangeText("A01", "B02", "所有物料"), "A01 -- B02");

    auto line = TitleLine::Create("物料代码范围：所有物料", 2);
    EXPECT_EQ(KeysOf(*line), (std::vector<std::string>{"FCaption", "FIndex"}));
    EXPECT_EQ(line->Value("FIndex").Type(), VarType::Integer);

    ItemList title;
    title.Add(TitleLine::Create("zero", 0));
    title.Add(TitleLine::Create("two", 2));
    title.Add(TitleLine::CreateIndexOnly(4));
    title.Add(TitleLine::Create("one", 1));
    std::vector<TitleLine> ordered = TitleLine::Ordered(title);
    ASSERT_EQ(ordered.size(), 4u);
    EXPECT_EQ(ordered[0].caption, "zero");
    EXPECT_EQ(ordered[1].caption, "one");
    EXPECT_EQ(ordered[2].caption, "two");
    EXPECT_EQ(ordered[3].caption, ""); // a line with only its place
}

// A label and what follows it: a blank after an English word or colon, Chinese as written.
TEST(OutputRecords, TitlePiecesJoinAsTheirLanguageWritesThem) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Task order status:", "All", "Task order status: All"},
        {"Material code range: ", "All materials", "Material code range: All materials"},
        {"Scrap reason", "R1", "Scrap reason R1"},
        {"Level 2:", "3", "Level 2: 3"},
        {"Task order status:", "", "Task order status:"},
        {"任务单状态:", "全部", "任务单状态:全部"},
        {"任務單範圍: ", "所有任務單", "任務單範圍: 所有任務單"},
        {"报废原因", "R1", "报废原因R1"},
        {"产品范围：", "01 -- 09", "产品范围：01 -- 09"},
        {"", "All", "All"},
    };
    for (const auto& [label, value, joined] : cases) {
        EXPECT_EQ(TitleBuilder::Joined(label, value), joined) << label << "|" << value;
    }
}

TEST(OutputRecords, PropertyWithMergeAndTools) {
    auto property = Property::Create("物料需求汇总表", 15);
    EXPECT_EQ(property->Value("RptProperty").Type(), VarType::Integer);
    Property::SetMerge(*property, 4, 13);
    Property::SetTools(*property, {{"iFilter", true}, {"ParaConfigure", false}});

    auto tools = property->Value("mnuInfo").As<ItemList>();
    ASSERT_TRUE(tools);
    ASSERT_EQ(tools->Count(), 2);
    auto first = tools->Item(1).As<NamedValues>();
    EXPECT_EQ(KeysOf(*first), (std::vector<std::string>{"ToolName", "Hiden"}));
    EXPECT_EQ(first->Value("Hiden"), Variant(true));

    Property read = Property::From(*property);
    EXPECT_EQ(read.name, "物料需求汇总表");
    EXPECT_EQ(read.rptProperty, 15);
    EXPECT_EQ(read.megerType, 4);
    EXPECT_EQ(read.megerCol, 13);
    EXPECT_TRUE(read.IsToolHidden("IFILTER"));
    EXPECT_FALSE(read.IsToolHidden("ParaConfigure"));
    EXPECT_FALSE(read.IsToolHidden("iDecimal")); // not listed: shown

    Property bare = Property::From(*Property::Create("x", 1));
    EXPECT_FALSE(bare.megerType.has_value());
    EXPECT_TRUE(bare.tools.empty());
}

} // namespace
