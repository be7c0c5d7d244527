// The list picker: lists the bills of a list id from the production database, applies the
// caller's condition and the free search, and answers the chosen rows' ids.
#include "DialogFixture.h"

#include "core/dialogs/frmList.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ICList.h"
#include "platform/ui/ICListView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace dialogtest;

namespace {

class ListPickerTest : public DialogTest {
protected:
    // A picker set up the way the filter dialogs set it up.
    std::unique_ptr<frmList> NewPicker(int32_t listID, const std::string& filter,
                                       bool multiSelect = false, bool freeFilter = true) {
        auto picker = std::make_unique<frmList>();
        picker->SetBaseInfo(BaseInfo());
        picker->SetListID(listID);
        if (freeFilter) {
            picker->SetFreeFilter(true);
        }
        picker->SetFilter(filter);
        picker->SetListShowStatus(2);
        picker->SetLocalCnn(Connection());
        picker->SetMultiSelect(multiSelect);
        picker->InitData();
        return picker;
    }

    // (FInterID, FEntryID) of the chosen rows.
    static std::vector<std::pair<int32_t, int32_t>> Ids(const frmList& picker) {
        std::vector<std::pair<int32_t, int32_t>> ids;
        auto rows = picker.Selected();
        for (long i = 1; rows && i <= rows->Count(); ++i) {
            auto row = rows->Item(i).As<NamedValues>();
            EXPECT_EQ(row->Value("FInterID").Type(), VarType::Long); // a whole number
            ids.emplace_back(row->Value("FInterID").ToLong(), row->Value("FEntryID").ToLong());
        }
        return ids;
    }

    static ICListView* View(frmList* window) { return window->findChild<ICListView*>(); }
    static void Press(frmList* window, const char* button) {
        window->findChild<QPushButton*>(button)->click();
    }
};

} // namespace

TEST_F(ListPickerTest, TakesTheChosenTaskOrder) {
    auto picker = NewPicker(36, " v1.FStatus <> 3 ");
    ASSERT_TRUE(picker->OK()); // the list loaded
    EXPECT_EQ(picker->windowTitle().toStdString(), "生产任务单序时薄");
    int shown = 0;
    std::string secondRow;
    OnNextModal<frmList>([&](frmList* window) {
        QTableWidget* table = View(window)->Table();
        shown = table->rowCount();
        secondRow = table->item(1, 0)->text().toStdString();
        View(window)->SelectRows({1});
        Press(window, "cmdSelect");
    });
    picker->Show();
    EXPECT_EQ(shown, 2); // the closed order 502 is left out by the condition
    EXPECT_EQ(secondRow, "WORK000503");
    EXPECT_TRUE(picker->OK());
    EXPECT_EQ(Ids(*picker), (std::vector<std::pair<int32_t, int32_t>>{{503, 0}}));
    EXPECT_TRUE(picker->OK()); // hidden, not unloaded: a second read still holds
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(ListPickerTest, LeavingWithoutAChoiceAnswersNothing) {
    // Exit, the close box, Escape.
    const std::vector<std::function<void(frmList*)>> leave = {
        [](frmList* w) { Press(w, "cmdExit"); },
        [](frmList* w) { w->close(); },
        [](frmList* w) { QMetaObject::invokeMethod(w, "reject"); },
    };
    for (size_t i = 0; i < leave.size(); ++i) {
        SCOPED_TRACE(i);
        auto picker = NewPicker(36, "");
        OnNextModal<frmList>([&](frmList* window) {
            View(window)->SelectRows({0}); // a row highlighted, then left
            leave[i](window);
        });
        picker->Show();
        EXPECT_FALSE(picker->OK());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(ListPickerTest, ConfirmingWithNoRowChosenKeepsThePickerOpen) {
    auto picker = NewPicker(36, "");
    bool stillOpen = false;
    OnNextModal<frmList>([&](frmList* window) {
        Press(window, "cmdSelect");
        stillOpen = window->isVisible();
        Press(window, "cmdExit");
    });
    picker->Show();
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(picker->OK());
}

TEST_F(ListPickerTest, SeveralSalesOrderLinesWhenMultiSelectIsOn) {
    auto picker = NewPicker(32, " ( v1.FCheckerId<>0 and  v1.Fstatus <>3 ) ", true);
    EXPECT_EQ(picker->windowTitle().toStdString(), "销售订单序时薄");
    OnNextModal<frmList>([&](frmList* window) {
        EXPECT_EQ(View(window)->Table()->rowCount(), 2);
        View(window)->SelectRows({0, 1});
        Press(window, "cmdSelect");
    });
    picker->Show();
    EXPECT_EQ(Ids(*picker), (std::vector<std::pair<int32_t, int32_t>>{{701, 1}, {701, 2}}));
}

TEST_F(ListPickerTest, CompletionReportsAndTheFreeSearch) {
    auto picker = NewPicker(603, "");
    OnNextModal<frmList>([&](frmList* window) {
        EXPECT_EQ(View(window)->Table()->rowCount(), 1);
        Press(window, "cmdExit");
    });
    picker->Show();

    // The user narrows a task-order list by typing; only rows shown can be taken.
    auto orders = NewPicker(36, "");
    int visible = 0;
    OnNextModal<frmList>([&](frmList* window) {
        QLineEdit* search = window->findChild<QLineEdit*>("txtSearch");
        EXPECT_TRUE(search->isVisibleTo(window));
        search->setText("000502");
        visible = View(window)->VisibleRowCount();
        View(window)->SelectRows({0, 1, 2});
        Press(window, "cmdSelect");
    });
    orders->Show();
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(Ids(*orders), (std::vector<std::pair<int32_t, int32_t>>{{502, 0}}));
}

TEST_F(ListPickerTest, AListThatDoesNotLoadClosesAtOnce) {
    auto picker = NewPicker(999, "");
    EXPECT_FALSE(picker->OK());
    picker->Show(); // returns without anyone closing it
    EXPECT_FALSE(picker->OK());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ListPickerTest, AConditionTheDatabaseRejectsReachesTheDialog) {
    EXPECT_THROW(NewPicker(36, " v1.FNoSuchColumn = 1 "), AutomationError);
}

TEST_F(ListPickerTest, TheDialogsDateConditionsRunAsTSql) {
    auto picker =
        NewPicker(36, " ( v1.Fstatus>0 and (v1.FTrantype=85 or v1.FTrantype=571) ) AND "
                      "DateDiff(d,v1.FDate,'2026-11-03')<=0 AND ISNULL(v1.FCheckerID,0) = 0 ");
    int shown = 0;
    OnNextModal<frmList>([&](frmList* window) {
        shown = View(window)->Table()->rowCount();
        Press(window, "cmdExit");
    });
    picker->Show();
    EXPECT_EQ(shown, 2); // 502 and 503
}
