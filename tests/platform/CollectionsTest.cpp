// NamedValues and ItemList: case rules, order, errors, and access through member names.
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/FoundationFunctions.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"

#include <gtest/gtest.h>

namespace {

// Runs fn and returns the AutomationError it throws. If nothing is thrown, it records a failure
// and returns error 0 with an empty description, so the caller's own checks fail too.
AutomationError Caught(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const AutomationError& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return AutomationError(0, "");
}

// Keys match without regard to case. Setting a key that already exists replaces its value but
// keeps its first spelling and position. A missing key gives the supplied default or Empty. After
// Remove, the remaining keys still find their own values.
TEST(NamedValuesTest, KeysIgnoreCaseAndKeepTheirOrder) {
    NamedValues nv;
    nv.SetValue("FColCaption", "编码");
    nv.SetValue("FVisible", 1);
    nv.SetValue("fcolcaption", "名称"); // replaces, keeps place and first spelling
    nv.SetValue("OK", false);
    EXPECT_EQ(nv.Count(), 3);
    EXPECT_EQ(nv.Keys(), (std::vector<std::string>{"FColCaption", "FVisible", "OK"}));
    EXPECT_EQ(nv.Value("FCOLCAPTION"), Variant("名称"));
    EXPECT_TRUE(nv.Exists("ok"));
    EXPECT_EQ(nv.GetValue("Missing", "dflt"), Variant("dflt"));
    EXPECT_TRUE(nv.GetValue("Missing").IsEmpty());
    nv.Remove("fvisible");
    EXPECT_EQ(nv.Keys(), (std::vector<std::string>{"FColCaption", "OK"}));
    EXPECT_EQ(nv.Value("ok"), Variant(false)); // the index follows the removal
}

// Add, unlike SetValue, refuses a key that differs only in case, and the first value stays. A
// missing key in Value or Remove raises error 5.
TEST(NamedValuesTest, DuplicateAddAndMissingKeyRaiseFixedErrors) {
    NamedValues nv;
    nv.Add("UserID", 1);
    const AutomationError dup = Caught([&] { nv.Add("userid", 2); });
    EXPECT_EQ(dup.Number(), 457);
    EXPECT_EQ(dup.Description(),
              "This key is already associated with an element of this collection");
    EXPECT_EQ(nv.Value("UserID"), Variant(1)); // the first stays

    const AutomationError missing = Caught([&] { nv.Value("SubID"); });
    EXPECT_EQ(missing.Number(), 5);
    EXPECT_EQ(missing.Description(), "Invalid procedure call or argument");
    EXPECT_EQ(Caught([&] { nv.Remove("SubID"); }).Number(), 5);
}

// The name "" reaches the default member Value. PropertyLet adds or replaces a plain value, while
// PropertySet stores an object. Reading the default member with no key raises 450.
TEST(NamedValuesTest, DefaultMemberValueByName) {
    auto nv = std::make_shared<NamedValues>();
    auto inner = std::make_shared<ItemList>();
    ObjectRef obj = nv;
    // Let adds, let again replaces, set stores an object; "" is the default member.
    CallByName(obj, "Value", CallKind::PropertyLet, {"Name", "物料需求汇总表"});
    CallByName(obj, "", CallKind::PropertyLet, {"name", "x"});
    CallByName(obj, "value", CallKind::PropertySet, {"mnuInfo", inner});
    EXPECT_EQ(nv->Count(), 2);
    EXPECT_EQ(CallByName(obj, "", CallKind::PropertyGet, {"NAME"}), Variant("x"));
    EXPECT_EQ(CallByName(obj, "Value", CallKind::PropertyGet, {"mnuinfo"}).As<ItemList>(), inner);
    EXPECT_EQ(CallByName(obj, "GetValue", CallKind::Method, {"none", 7}), Variant(7));
    EXPECT_EQ(CallByName(obj, "Count", CallKind::PropertyGet), Variant(2));
    // Converting the object itself reads its default member, which needs a key here.
    EXPECT_EQ(Caught([&] { CallByName(obj, "", CallKind::PropertyGet); }).Number(), 450);
}

// Each check builds a new object, so every member-name entry point is the first such access on its
// own object.
TEST(NamedValuesTest, AFreshCollectionShowsItsMembersBeforeAnyCall) {
    // Each entry point that reads the members by name finds them, whichever comes first.
    EXPECT_EQ(NamedValues().DefaultMember(), "Value");
    EXPECT_TRUE(NamedValues().HasMember("exists"));
    const std::vector<std::string> names = NamedValues().MemberNames();
    EXPECT_EQ(names, (std::vector<std::string>{"Value", "GetValue", "Add", "Remove", "Exists",
                                                "Clear", "Count"}));
    ObjectRef obj = std::make_shared<NamedValues>();
    EXPECT_EQ(CallByName(obj, "Count", CallKind::PropertyGet), Variant(0));
}

// An empty list reports both bounds as 0. After adds, the bounds run from 1 to Count. Index 0, an
// index past the end and a negative index all raise 9. The name "" reaches Item.
TEST(ItemListTest, NumberedFromOne) {
    ItemList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.LBound(), 0);
    EXPECT_EQ(list.UBound(), 0);
    list.Add("a");
    list.Add(2);
    EXPECT_EQ(list.LBound(), 1);
    EXPECT_EQ(list.UBound(), 2);
    EXPECT_EQ(list.Item(1), Variant("a"));
    EXPECT_EQ(list.Item(2), Variant(2));
    for (long bad : {0L, 3L, -1L}) {
        const AutomationError e = Caught([&] { list.Item(bad); });
        EXPECT_EQ(e.Number(), 9);
        EXPECT_EQ(e.Description(), "Subscript out of range");
    }
    auto obj = std::make_shared<ItemList>();
    CallByName(obj, "Add", CallKind::Method, {"x"});
    EXPECT_EQ(CallByName(obj, "", CallKind::PropertyGet, {1}), Variant("x"));
    EXPECT_EQ(CallByName(obj, "UBound", CallKind::PropertyGet), Variant(1));
    CallByName(obj, "Clear", CallKind::Method);
    EXPECT_EQ(obj->Count(), 0);
}

// Each %n is replaced by argument n, counting from 1, and Null gives an empty text. The digits are
// read as the longest prefix that names an existing argument, with the rest kept as text. With
// three arguments, "%12" becomes 甲 followed by "2". "%999…" keeps all its text, since there is no
// ninth argument. %0 and a lone % stay as they are.
TEST(FoundationFunctionsTest, FormatArgs) {
    const std::vector<Variant> args{"甲", 2, Variant::Null()};
    const struct {
        const char* tpl;
        const char* expected;
    } cases[] = {
        {"%1错误，可能含有非法字符:%2，请重新输入！", "甲错误，可能含有非法字符:2，请重新输入！"},
        {"%2-%1-%2", "2-甲-2"},
        {"[%3]", "[]"},
        {"%4 stays", "%4 stays"},
        {"%12", "甲2"},
        {"100%", "100%"},
        {"%0", "%0"},
        {"%99999999999999999999999", "%99999999999999999999999"},
        {"%199999999999999999999999", "甲99999999999999999999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FoundationFunctions::FormatArgs(c.tpl, args), c.expected) << c.tpl;
    }
    std::vector<Variant> twelve;
    for (int i = 1; i <= 12; ++i) {
        twelve.emplace_back("a" + std::to_string(i));
    }
    // With twelve arguments, "%13" reads %1 and then "3", giving a13. "%120" reads %12 and then
    // "0", giving a120.
    EXPECT_EQ(FoundationFunctions::FormatArgs("%12|%10|%13|%120", twelve), "a12|a10|a13|a120");
    auto ff = std::make_shared<FoundationFunctions>();
    auto list = std::make_shared<ItemList>();
    list->Add("x");
    // An ItemList passed through Call supplies its items as the arguments.
    EXPECT_EQ(ff->Call("FormatArgs", {"<%1>", list}), Variant("<x>"));
}

} // namespace
