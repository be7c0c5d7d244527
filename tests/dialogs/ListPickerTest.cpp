// The list picker: lists the bills of a list id from the production database, applies the
// caller's condition and the free search, and answers the chosen rows' ids.
#include "DialogFixture.h"

#include "core/dialogs/frmList.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ICList.h"
#include "platform/suite/LanguageClasses.h"
#include "platform/suite/ResLoader.h"
#include "platform/ui/ICListView.h"
#include "tests/support/KeyPress.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>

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

// --- The keyboard and the window's texts ------------------------------------------------------

// Enter in the search box takes the row chosen (the first shown when none is), Down moves into
// the list, Escape leaves without a choice.
TEST_F(ListPickerTest, TheKeyboardWorksThePicker) {
    struct Case {
        const char* name;
        const char* search;
        std::vector<int> keys;
        int32_t taken; // 0: nothing taken
    };
    const Case cases[] = {
        {"Enter takes the row the search leaves", "503", {Qt::Key_Return}, 503},
        {"Down then Down in the list, Enter", "", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, 502},
        {"Escape in the search box", "", {Qt::Key_Escape}, 0},
        {"Escape in the list", "", {Qt::Key_Down, Qt::Key_Escape}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picker = NewPicker(36, "");
        OnNextModal<frmList>([&](frmList* window) {
            View(window)->SetSearchText(QString::fromUtf8(c.search));
            window->findChild<QLineEdit*>("txtSearch")->setFocus();
            for (int key : c.keys) {
                if (window->isVisible()) {
                    PressKey(window, key);
                }
            }
        });
        picker->Show();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // the window closed
        if (c.taken == 0) {
            EXPECT_FALSE(picker->OK());
        } else {
            EXPECT_TRUE(picker->OK());
            EXPECT_EQ(Ids(*picker), (std::vector<std::pair<int32_t, int32_t>>{{c.taken, 0}}));
        }
    }
}

// Tab leaves the list for the buttons below it, the take button first, and keeps the row
// chosen; the arrows move inside the list. The buttons stand below the list at its right, as
// in the lookup window; the quantities stand right-aligned.
TEST_F(ListPickerTest, TabLeavesTheListForItsButtonsBelowIt) {
    auto picker = NewPicker(36, "");
    OnNextModal<frmList>([&](frmList* window) {
        QTableWidget* table = View(window)->Table();
        auto* take = window->findChild<QPushButton*>("cmdSelect");
        auto* leave = window->findChild<QPushButton*>("cmdExit");
        window->findChild<QLineEdit*>("txtSearch")->setFocus();
        PressKey(window, Qt::Key_Down);
        PressKey(window, Qt::Key_Down);
        EXPECT_EQ(window->focusWidget(), table);
        const std::vector<int> chosen = View(window)->SelectedRows();
        EXPECT_EQ(chosen.size(), 1u);
        PressKey(window, Qt::Key_Tab, Qt::NoModifier, "\t");
        EXPECT_EQ(window->focusWidget(), static_cast<QWidget*>(take));
        EXPECT_EQ(View(window)->SelectedRows(), chosen);

        EXPECT_GT(take->y(), table->geometry().bottom());
        EXPECT_LT(take->x(), leave->x());
        EXPECT_GE(leave->geometry().right() + 20, table->geometry().right());
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString caption = table->horizontalHeaderItem(c)->text();
            const int alignment = table->item(0, c)->textAlignment() & Qt::AlignHorizontal_Mask;
            EXPECT_EQ(alignment == Qt::AlignRight, caption == QString::fromUtf8("数量"))
                << caption.toStdString();
        }
        Press(window, "cmdExit");
    });
    picker->Show();
}

// The list's columns carry the captions its definition gives, in the user's language, and
// every text of the window is translated in English and traditional Chinese.
TEST_F(ListPickerTest, CaptionsAndTextsInTheUsersLanguage) {
    ExecSql(m_dbPath, R"SQL(
INSERT INTO ICListDefine (FListID, FName, FName_CHT, FName_EN, FTranType, FTableName, FFieldList,
    FFromClause, FOrderBy)
VALUES (36, '生产任务单', '生產任務單', 'Task orders', 85, 'ICMO',
    'v1.FInterID AS FInterID, 0 AS FEntryID, v1.FBillNo AS FBillNo, v1.FStatus AS FStatus, t1.FModel AS FModel, v1.FPlanCommitDate AS FPlanCommitDate',
    'ICMO v1 LEFT JOIN t_ICItem t1 ON t1.FItemID = v1.FItemID', 'v1.FBillNo');
INSERT INTO ICListColumn (FListID, FFieldName, FCaption, FCaption_CHT, FCaption_EN)
VALUES (36, 'FBillNo', '单据编号', '單據編號', 'Bill number'),
       (36, 'FModel', '规格型号', '規格型號', 'Specification'),
       (36, 'FPlanCommitDate', '计划开工日期', '計劃開工日期', NULL);
)SQL");
    RegisterLanguageClasses(); // the reports' texts (the caption's "序时薄")
    ResLoader::SetCatalogueFolder(std::filesystem::path(NORV_SOURCE_DIR) / "demo/share/lang");
    struct Case {
        const char* language;
        QStringList headers; // FStatus has no caption of the list's own: the built-in one
        const char* title;
        QStringList buttons;
    };
    const Case cases[] = {
        {"CHS",
         {"单据编号", "状态", "规格型号", "计划开工日期"},
         "生产任务单序时薄",
         {"选择(&S)", "退出(&X)"}},
        {"EN",
         {"Bill number", "Status", "Specification", "计划开工日期"},
         "Task orders List",
         {"&Select", "E&xit"}},
        {"CHT",
         {"單據編號", "狀態", "規格型號", "計劃開工日期"},
         "生產任務單序時簿",
         {"選擇(&S)", "退出(&X)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Context() =
            Context().substr(0, Context().find("Language=")) + "Language=" + c.language + ";";
        ResetTextServices();
        auto picker = NewPicker(36, "");
        ASSERT_TRUE(picker->OK());
        QStringList headers;
        QStringList buttons;
        QString search;
        OnNextModal<frmList>([&](frmList* window) {
            QTableWidget* table = View(window)->Table();
            for (int col = 0; col < table->columnCount(); ++col) {
                headers << table->horizontalHeaderItem(col)->text();
            }
            buttons << window->findChild<QPushButton*>("cmdSelect")->text()
                    << window->findChild<QPushButton*>("cmdExit")->text();
            search = window->findChild<QLabel*>("lblSearch")->text();
            Press(window, "cmdExit");
        });
        picker->Show();
        EXPECT_EQ(headers, c.headers);
        EXPECT_EQ(picker->windowTitle().toStdString(), c.title);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(search, QString::fromUtf8(c.language == std::string("EN") ? "Search:" : "查找:"));
    }
    ResLoader::SetCatalogueFolder({});
}

// --- Size and parts ---------------------------------------------------------------------------

// The task-order list as the demo database defines it, its captions in three languages.
const char* const kWideTaskOrderList = R"SQL(
INSERT INTO ICListDefine (FListID, FName, FName_CHT, FName_EN, FTranType, FTableName, FFieldList,
    FFromClause, FOrderBy)
VALUES (36, '生产任务单', '生產任務單', 'Task orders', 85, 'ICMO',
    'v1.FInterID AS FInterID, 0 AS FEntryID, v1.FBillNo AS FBillNo, v1.FStatus AS FStatus, t1.FNumber AS FItemNumber, t1.FName AS FItemName, t1.FModel AS FModel, v1.FQty AS FQty, v1.FDate AS FPlanCommitDate, v1.FDate AS FPlanFinishDate, t2.FName AS FWorkShopName',
    'ICMO v1 LEFT JOIN t_ICItem t1 ON t1.FItemID = v1.FItemID LEFT JOIN t_Department t2 ON t2.FItemID = 201', 'v1.FBillNo');
INSERT INTO ICListColumn (FListID, FFieldName, FCaption, FCaption_CHT, FCaption_EN)
VALUES (36, 'FBillNo', '单据编号', '單據編號', 'Bill number'),
       (36, 'FStatus', '状态', '狀態', 'Status'),
       (36, 'FItemNumber', '物料代码', '物料代碼', 'Item code'),
       (36, 'FItemName', '物料名称', '物料名稱', 'Item name'),
       (36, 'FModel', '规格型号', '規格型號', 'Specification'),
       (36, 'FQty', '计划生产数量', '計劃生產數量', 'Planned quantity'),
       (36, 'FPlanCommitDate', '计划开工日期', '計劃開工日期', 'Planned start'),
       (36, 'FPlanFinishDate', '计划完工日期', '計劃完工日期', 'Planned finish'),
       (36, 'FWorkShopName', '生产车间', '生產車間', 'Workshop');
)SQL";

// Where the desktop does not maximise the picker (or the user restores it), it stands at a
// size of its own: wide enough that every column shows whole, the planned quantity's caption
// among them, in every language, unless the screen is narrower, when the picker takes the
// screen's whole width.
TEST_F(ListPickerTest, ThePickerOpensWideEnoughForItsColumns) {
    ExecSql(m_dbPath, kWideTaskOrderList);
    RegisterLanguageClasses();
    ResLoader::SetCatalogueFolder(std::filesystem::path(NORV_SOURCE_DIR) / "demo/share/lang");
    struct Seen {
        bool allInView = false;
        bool fillsScreen = false;
        bool quantityWhole = false;
        int width = 0;
    };
    // The picker as it stands unmaximised; the planned quantity is the list's sixth column.
    auto open = [this]() {
        Seen seen;
        auto picker = NewPicker(36, "");
        EXPECT_TRUE(picker->OK());
        OnNextModal<frmList>([&](frmList* window) {
            window->showNormal();
            QApplication::processEvents(); // laid out at the size it has then
            QTableWidget* table = View(window)->Table();
            const int quantity = 5;
            const int left = table->columnViewportPosition(quantity);
            seen.quantityWhole =
                left >= 0 && left + table->columnWidth(quantity) <= table->viewport()->width() &&
                table->columnWidth(quantity) >=
                    table->horizontalHeader()->sectionSizeHint(quantity);
            seen.allInView = table->horizontalScrollBar()->maximum() == 0;
            seen.width = window->width();
            seen.fillsScreen = seen.width == window->screen()->availableGeometry().width();
            Press(window, "cmdExit");
        });
        picker->Show();
        return seen;
    };
    for (const char* language : {"CHS", "EN", "CHT"}) {
        SCOPED_TRACE(language);
        Context() = Context().substr(0, Context().find("Language=")) + "Language=" + language + ";";
        ResetTextServices();
        const Seen seen = open();
        EXPECT_TRUE(seen.allInView || seen.fillsScreen) << seen.width;
        EXPECT_TRUE(seen.quantityWhole);
    }
    ResLoader::SetCatalogueFolder({});

    // A list of more columns than the screen holds: the picker as wide as the screen.
    ExecSql(m_dbPath, "UPDATE ICListDefine SET FFieldList = FFieldList || "
                      "', v1.FBillNo + v1.FBillNo + v1.FBillNo + v1.FBillNo AS FA, "
                      "v1.FBillNo + v1.FBillNo + v1.FBillNo + v1.FBillNo AS FB, "
                      "v1.FBillNo + v1.FBillNo + v1.FBillNo + v1.FBillNo AS FC' "
                      "WHERE FListID = 36");
    const Seen wide = open();
    EXPECT_FALSE(wide.allInView);
    EXPECT_TRUE(wide.fillsScreen) << wide.width;
}

// Every picker has the same parts, whatever its dialog sets: the find box, the list and the
// take and leave buttons. A picker of several rows that its dialog opens without the free
// filter setting (the kitting dialog's) finds rows as the others do.
TEST_F(ListPickerTest, EveryPickerHasTheFindBox) {
    struct Case {
        const char* name;
        bool multiSelect;
        bool freeFilter;
    };
    const Case cases[] = {
        {"one order, free filter set (work in process)", false, true},
        {"several orders, free filter not set (kitting)", true, false},
        {"one order, free filter not set (schedule)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picker = NewPicker(36, "", c.multiSelect, c.freeFilter);
        std::vector<std::string> parts;
        int found = 0;
        OnNextModal<frmList>([&](frmList* window) {
            for (const char* name : {"lblSearch", "txtSearch", "tblList", "cmdSelect", "cmdExit"}) {
                QWidget* part = window->findChild<QWidget*>(name);
                if (part && part->isVisibleTo(window)) {
                    parts.push_back(name);
                }
            }
            window->findChild<QLineEdit*>("txtSearch")->setText("000503");
            found = View(window)->VisibleRowCount();
            Press(window, "cmdExit");
        });
        picker->Show();
        EXPECT_EQ(parts, (std::vector<std::string>{"lblSearch", "txtSearch", "tblList", "cmdSelect",
                                                   "cmdExit"}));
        EXPECT_EQ(found, 1);
    }
}
