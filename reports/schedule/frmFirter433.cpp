#include "reports/schedule/frmFirter433.h"

#include "core/LocalDb.h"
#include "core/MMTS.h"
#include "core/MRpt.h"
#include "core/MRptPlan.h"
#include "core/dialogs/frmList.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "reports/frame/Pickers.h"
#include "reports/schedule/frmFirter433Rules.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

namespace Rules = frmFirter433Rules;
using T = CriterionType;
using L = LookupKind;

// INI and scheme rows up to the production type, which is kept by its id (added by the
// dialog between the two tables), and the row after it. The dialog writes the criteria record
// itself, in its own order.
const CriteriaTable kCriteria = {
    {.control = "DtpBDate", .type = T::Date, .iniKey = "Bdate", .schemeKey = "BDate",
     .earliest = true},
    {.control = "DtpEDate", .type = T::Date, .iniKey = "Edate", .schemeKey = "EDate",
     .earliest = true},
    {.control = "txtItem(0)", .iniKey = "BProc", .schemeKey = "BProc", .lookup = L::Item},
    {.control = "txtItem(1)", .iniKey = "EProc", .schemeKey = "EProc", .lookup = L::Item},
    {.control = "txtItem(2)", .iniKey = "BItem", .schemeKey = "BItem", .lookup = L::Item},
    {.control = "txtItem(3)", .iniKey = "Eitem", .schemeKey = "Eitem", .lookup = L::Item},
    {.control = "txtItem(4)", .iniKey = "BIcmo", .schemeKey = "BIcmo", .lookup = L::Own},
    {.control = "txtItem(5)", .iniKey = "EIcmo", .schemeKey = "EIcmo", .lookup = L::Own},
    {.control = "txtItem(6)", .iniKey = "BDept", .schemeKey = "BDept", .lookup = L::Own},
    {.control = "txtItem(7)", .iniKey = "EDept", .schemeKey = "EDept", .lookup = L::Own},
    {.control = "cboStock", .type = T::List, .iniKey = "cboStock", .schemeKey = "cboStock",
     .defaultText = "0", .ownLoad = true},
    {.control = "cboIcmo", .type = T::List, .iniKey = "cboIcmo", .schemeKey = "cboIcmo",
     .defaultText = "0", .ownLoad = true},
};
const CriteriaTable kCriteriaAfterType = {
    {.control = "cboSuspend", .type = T::List, .iniKey = "cboSuspend", .schemeKey = "cboSuspend",
     .defaultText = "0", .ownLoad = true},
};

} // namespace

frmFirter433::frmFirter433(QWidget* parent) : ScheduleFilterForm("frmFirter433", parent) {
    resize(7605 / 15, 5010 / 15);
    QWidget* page = ConditionPage();
    auto* column = new QVBoxLayout(page);

    auto* frame1 = new QGroupBox(page);
    frame1->setObjectName("Frame1");
    auto* dates = new QGridLayout(frame1);
    DtpBDate = NewDatePicker("DtpBDate", frame1);
    DtpEDate = NewDatePicker("DtpEDate", frame1);
    AddDateRangeRow(dates, 0, "Label1", "领料日期从:", "Label2", DtpBDate, DtpEDate);
    column->addWidget(frame1);

    auto* frame2 = new QGroupBox(page);
    frame2->setObjectName("Frame2");
    auto* ranges = new QGridLayout(frame2);
    AddCodeRangeRow(ranges, 0, "Label4", "产品代码:", "Label14", 0);
    AddCodeRangeRow(ranges, 1, "Label5", "物料代码:", "Label13", 2);
    AddCodeRangeRow(ranges, 2, "Label6", "生产任务单:", "Label12", 4);
    AddCodeRangeRow(ranges, 3, "Label7", "领料单位:", "Label10", 6);
    column->addWidget(frame2);

    cboStock = NewList("cboStock", page);
    cboIcmo = NewList("cboIcmo", page);
    cboState = NewList("cboState", page);
    cboSuspend = NewList("cboSuspend", page);
    column->addLayout(NewListGrid(page, {{"Label8", "领料单范围:", cboStock},
                                         {"Label11", "任务单状态:", cboIcmo},
                                         {"Label3", "生产类型:", cboState},
                                         {"Label9", "挂起标志:", cboSuspend}}));
    column->addStretch(1);

    UseCriteria(kCriteria);
    // The production type by its id: another order or a missing type in the database never
    // selects another type. "全部" has the id 0; an id no longer listed gives "全部".
    Criterion type;
    type.key = "cboState";
    type.kind = CriterionKind::Other;
    type.control = cboState;
    type.read = [this] {
        return cboState->currentIndex() < 0 ? std::string()
                                            : std::to_string(cboState->currentData().toInt());
    };
    type.write = [this](const std::string& text) {
        // Text that is no id is not taken (told when loaded; the list shows "全部").
        if (!IsNumericText(text) || Val(text) != std::floor(Val(text))) {
            RaiseError(380, "Invalid property value");
        }
        const int at = cboState->findData(static_cast<int>(Val(text)));
        cboState->setCurrentIndex(at >= 0 ? at : (cboState->count() > 0 ? 0 : -1));
    };
    type.defaultText = [] { return std::string("0"); };
    AddCriterion(std::move(type));
    UseCriteria(kCriteriaAfterType);

    connect(cboStock, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { OnStockClick(); });
    connect(cboIcmo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { OnStatusClick(); });
}

void frmFirter433::FillLists() {
    FillWorkTypeList();
    FillList(cboIcmo, Rules::StatusEntries());
    FillList(cboStock, Rules::ScopeEntries());
    FillList(cboSuspend, Rules::SuspendEntries());
}

void frmFirter433::FillWorkTypeList() {
    const QSignalBlocker quiet(cboState);
    cboState->clear();
    cboState->addItem(QString::fromStdString(LocalizeText("全部")), 0);
    try {
        std::shared_ptr<Recordset> rows = MiddleTier::Getdata(Rules::WorkTypeQuery());
        if (!rows) {
            return;
        }
        if (rows->RecordCount() > 0) {
            rows->MoveFirst();
        }
        while (!rows->IsEOF()) {
            const Variant name = rows->Value("FName");
            const std::string text = name.IsNull() || name.IsEmpty() ? "" : name.ToString();
            if (!TrimText(text).empty()) {
                cboState->addItem(QString::fromStdString(text),
                                  static_cast<int>(rows->Value("FInterID").ToLong()));
            }
            rows->MoveNext();
        }
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

void frmFirter433::ApplyIniRules(const IniText& stored) {
    ApplyListPositions([&](const char* key) { return stored(key, "0"); });
    m_lLoaded = 1;
}

void frmFirter433::ApplySchemeRules(const std::shared_ptr<Recordset>& rows) {
    ApplyListPositions([&](const char* key) { return GetPlanItem(rows, key, "0"); });
    m_lLoaded = 1;
}

void frmFirter433::ApplyListPositions(const std::function<std::string(const char*)>& stored) {
    auto step = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception&) {
            // each list on its own: a failing one is skipped
        }
    };
    // A position the list does not have leaves the list as it is, and is told.
    step([&] { LoadListIndex(cboIcmo, stored("cboIcmo")); });
    step([&] {
        LoadListIndex(cboStock, stored("cboStock"));
        if (Rules::ScopeIsUntied(cboStock->currentIndex())) {
            m_lLoaded = 1;
            OnStockClick();
        }
    });
    step([&] { LoadListIndex(cboSuspend, stored("cboSuspend")); });
}

void frmFirter433::OnStockClick() {
    if (m_lLoaded == 0) {
        return;
    }
    const bool untied = Rules::ScopeIsUntied(cboStock->currentIndex());
    if (untied) {
        cboIcmo->setCurrentIndex(0);
        cboState->setCurrentIndex(0);
        cboSuspend->setCurrentIndex(0);
    }
    for (QComboBox* list : {cboIcmo, cboState, cboSuspend}) {
        list->setEnabled(!untied);
    }
    for (int i : {0, 1, 4, 5}) {
        if (untied) {
            CodeBoxAt(i)->clear();
        }
        CodeBoxAt(i)->setEnabled(!untied);
        if (auto* button = findChild<QToolButton*>(QString("cmdItem(%1)").arg(i))) {
            button->setEnabled(!untied);
        }
    }
    if (!untied) {
        // the status rule still holds for the suspend flag
        OnStatusClick();
    }
}

void frmFirter433::OnStatusClick() {
    if (Rules::StatusIsClosed(cboIcmo->currentIndex())) {
        cboSuspend->setCurrentIndex(0);
        cboSuspend->setEnabled(false);
    } else if (cboIcmo->isEnabled()) {
        cboSuspend->setEnabled(true);
    }
}

bool frmFirter433::CheckCondition() {
    if (DtpBDate->date() > DtpEDate->date()) {
        ShowInfoBox(LocalizeText("起始日期不能大于截止日期!"));
        return false;
    }
    auto text = [this](int i) { return Variant(CodeBoxAt(i)->text().toStdString()); };
    NamedValues& r = *m_Result;
    r.SetValue("OK", true);
    r.SetValue("dtpBDate", DateText(DtpBDate->date()));
    r.SetValue("dtpEDate", DateText(DtpEDate->date()));
    r.SetValue("BProc", text(0));
    r.SetValue("EProc", text(1));
    r.SetValue("BDept", text(6));
    r.SetValue("EDept", text(7));
    r.SetValue("BItem", text(2));
    r.SetValue("EItem", text(3));
    r.SetValue("BIcmo", text(4));
    r.SetValue("EIcmo", text(5));
    r.SetValue("cboState", cboState->currentIndex() < 0 ? std::string()
                                                        : cboState->currentText().toStdString());
    r.SetValue("cboIcmo", static_cast<int16_t>(cboIcmo->currentIndex()));
    r.SetValue("cboStock", static_cast<int16_t>(cboStock->currentIndex()));
    r.SetValue("cboSuspend", static_cast<int16_t>(cboSuspend->currentIndex()));
    return true;
}

void frmFirter433::ClearCondition() {
    for (int i = 0; i < 8; ++i) {
        CodeBoxAt(i)->clear();
    }
    const QDate today = QDate::currentDate();
    for (QDateEdit* picker : {DtpBDate, DtpEDate}) {
        picker->setDate(today < picker->minimumDate() ? picker->minimumDate() : today);
    }
    cboStock->setCurrentIndex(0);
    cboIcmo->setCurrentIndex(0);
    cboState->setCurrentIndex(0);
}

void frmFirter433::PickOwn(int index) {
    if (index == 4 || index == 5) {
        PickTaskOrder(index);
    } else if (index == 6 || index == 7) {
        // departments of every kind: no restriction to workshops
        Pickers::LookupCodeBox(CodeBoxAt(index), 2, "");
    }
}

void frmFirter433::PickTaskOrder(int index) {
    try {
        const std::string local = GetLocalConnectString();
        frmList picker;
        picker.SetBaseInfo(Pickers::PickerBaseInfo());
        picker.SetListID(36);
        picker.SetListShowStatus(2);
        picker.SetLocalCnn(local);
        picker.SetMultiSelect(false);
        picker.SetDestBillTransType(Rules::PickerBillTransType(cboIcmo->currentIndex()));
        picker.SetFilter(Rules::PickerFilter(cboIcmo->currentIndex(), cboSuspend->currentIndex()));
        picker.SetFreeFilter(true);
        int32_t interId = 0;
        if (!Pickers::ShowPicker(picker, interId)) {
            return;
        }
        std::string number;
        if (Pickers::ReadFirstValue(Rules::TaskOrderNumberQuery(interId), number)) {
            CodeBoxAt(index)->setText(QString::fromStdString(number));
        }
    } catch (const std::exception& error) {
        ShowError(error);
    }
}
