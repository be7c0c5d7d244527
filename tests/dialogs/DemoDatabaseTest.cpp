// The list control and the lookups on the generated demo database, with the kind of
// conditions the filter dialogs pass.
#include "DialogFixture.h"

#include "core/MRptLookup.h"
#include "demo/DemoGenerator.h"
#include "platform/automation/Automation.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ICList.h"
#include "platform/ui/LookupWindow.h"

#include <QTableWidget>

using namespace dialogtest;

namespace {

class DemoDatabaseTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        DemoOptions options;
        options.orders = 60;
        options.seed = 7;
        options.anchorDate = DateSerial(2026, 11, 15);
        m_dbPath = (m_dir / "demo.db").string();
        DemoGenerator(options).Create(m_dbPath);
        SetContext("");
    }

    int LoadedRows(int32_t listID, const std::string& filter) {
        ICList list;
        list.Let("BaseInfo", Variant(BaseInfo()));
        list.Let("ListID", Variant(listID));
        list.Let("Filter", Variant(filter));
        list.Call("LoadList");
        EXPECT_TRUE(list.Loaded());
        return list.RowCount();
    }
};

} // namespace

TEST_F(DemoDatabaseTest, EveryListOfTheDialogsLoadsWithTheirConditions) {
    const int all = LoadedRows(36, "");
    EXPECT_GT(all, 0);
    // A task-order condition of the kind the dialogs build: released, within a date range.
    const int some =
        LoadedRows(36, " ( v1.Fstatus>0 and (v1.FTrantype=85 or v1.FTrantype=571) ) AND "
                       "DateDiff(d,v1.FCommitDate,'2025-01-01')<=0 AND "
                       "DateDiff(d,v1.FCommitDate,'2027-12-31')>=0 ");
    EXPECT_GT(some, 0);
    EXPECT_LT(some, all);
    EXPECT_GT(LoadedRows(32, " ( v1.FCheckerId<>0 and  v1.Fstatus <>3 ) "), 0);
    EXPECT_GT(LoadedRows(603, ""), 0);
}

TEST_F(DemoDatabaseTest, TheLookupsListTheDemoData) {
    // Each kind with the condition the dialogs pass for it.
    const std::pair<int32_t, const char*> kinds[] = {{4, ""},   {2, "FDProperty=1070"},
                                                     {8, ""},   {3, ""},
                                                     {62, " "}, {-103, " FType in (11063,11079) "}};
    for (const auto& [kind, extra] : kinds) {
        SCOPED_TRACE(kind);
        int rows = 0;
        OnNextModal<LookupWindow>([&rows](LookupWindow* window) {
            rows = window->Table()->rowCount();
            window->reject();
        });
        LookupBaseData(kind, "", extra, 1);
        EXPECT_GT(rows, 0);
    }
}

TEST_F(DemoDatabaseTest, TheListNameFollowsTheContextsLanguage) {
    struct Case {
        const char* language;
        const char* name;
    } cases[] = {{"CHS", "生产任务单"}, {"CHT", "生產任務單"}, {"EN", "Task orders"}};
    for (const auto& c : cases) {
        Context() =
            "DBConnection={Data Source=" + m_dbPath + "};UserID=16394;Language=" + c.language + ";";
        ICList list;
        list.Let("BaseInfo", Variant(BaseInfo()));
        list.Let("ListID", Variant(int32_t{36}));
        list.Call("LoadList");
        EXPECT_EQ(list.ListInfo()->Item(1).As<NamedValues>()->Text("FName"), c.name);
    }
}
