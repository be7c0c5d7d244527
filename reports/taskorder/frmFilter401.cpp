#include "reports/taskorder/frmFilter401.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/NamedValues.h"
#include "platform/files/ErrorReporter.h"
#include "reports/frame/Pickers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

FilterForm::Options Options401() {
    FilterForm::Options options;
    options.caption = "任务单执行明细表";
    options.helpTopic = frmFilter401Rules::kHelpTopic;
    return options;
}

using T = CriterionType;
using L = LookupKind;

// Rows in the order of the INI section; schemeAt gives the scheme rows' order (the same keys,
// the workshop range after the product range), resultAt the criteria record's.
const CriteriaTable kCriteria = {
    {.control = "DtpBDate", .type = T::Date, .iniKey = "BDate", .schemeKey = "BDate",
     .resultKey = "BDate", .schemeAt = 1, .resultAt = 2, .earliest = true},
    {.control = "DtpEDate", .type = T::Date, .iniKey = "EDate", .schemeKey = "EDate",
     .resultKey = "EDate", .schemeAt = 2, .resultAt = 3, .earliest = true},
    {.control = "DtpPlanBDate", .type = T::Date, .iniKey = "PlanBDate", .schemeKey = "PlanBDate",
     .resultKey = "PlanBDate", .schemeAt = 3, .resultAt = 4},
    {.control = "DtpPlanEDate", .type = T::Date, .iniKey = "PlanEDate", .schemeKey = "PlanEDate",
     .resultKey = "PlanEDate", .schemeAt = 4, .resultAt = 5},
    {.control = "DtpFinBDate", .type = T::Date, .iniKey = "FinBDate", .schemeKey = "FinBDate",
     .resultKey = "FinBDate", .schemeAt = 5, .resultAt = 6},
    {.control = "DtpFinEDate", .type = T::Date, .iniKey = "FinEDate", .schemeKey = "FinEDate",
     .resultKey = "FinEDate", .schemeAt = 6, .resultAt = 7},
    {.control = "txtItem(0)", .iniKey = "BItem", .schemeKey = "BItem", .resultKey = "BItemNumber",
     .schemeAt = 7, .resultAt = 8, .lookup = L::Item},
    {.control = "txtItem(1)", .iniKey = "EItem", .schemeKey = "EItem", .resultKey = "EItemNumber",
     .schemeAt = 8, .resultAt = 9, .lookup = L::Item},
    {.control = "txtBillNo(0)", .iniKey = "BBill", .schemeKey = "BBill", .resultKey = "BBill",
     .schemeAt = 11, .resultAt = 10, .trimmed = true},
    {.control = "txtBillNo(1)", .iniKey = "EBill", .schemeKey = "EBill", .resultKey = "EBill",
     .schemeAt = 12, .resultAt = 11, .trimmed = true},
    {.control = "txtBillNo(2)", .iniKey = "BORDER", .schemeKey = "BORDER", .resultKey = "BORDER",
     .schemeAt = 13, .resultAt = 12, .trimmed = true},
    {.control = "txtBillNo(3)", .iniKey = "EORDER", .schemeKey = "EORDER", .resultKey = "EORDER",
     .schemeAt = 14, .resultAt = 13, .trimmed = true},
    {.control = "txtItem(2)", .iniKey = "BWorkShop", .schemeKey = "BWorkShop",
     .resultKey = "BWorkShop", .schemeAt = 9, .resultAt = 14, .trimmed = true,
     .lookup = L::Department},
    {.control = "txtItem(3)", .iniKey = "EWorkShop", .schemeKey = "EWorkShop",
     .resultKey = "EWorkshop", .schemeAt = 10, .resultAt = 15, .trimmed = true,
     .lookup = L::Department},
    {.control = "cmbFtype", .type = T::List, .iniKey = "FType", .schemeKey = "FType",
     .resultKey = "FOrderType", .schemeAt = 15, .resultAt = 1, .listResult = ListResult::Text},
};

} // namespace

const CriteriaTable& frmFilter401::Table() {
    return kCriteria;
}

frmFilter401::frmFilter401(QWidget* parent) : FilterForm(Options401(), parent) {
    resize(8145 / 15, 4980 / 15);
    QWidget* page = ConditionPage();
    auto* column = new QVBoxLayout(page);

    auto* frame1 = new QGroupBox(page);
    frame1->setObjectName("Frame1");
    auto* dates = new QGridLayout(frame1);
    DtpBDate = NewDatePicker("DtpBDate", frame1);
    DtpEDate = NewDatePicker("DtpEDate", frame1);
    DtpPlanBDate = NewDatePicker("DtpPlanBDate", frame1);
    DtpPlanEDate = NewDatePicker("DtpPlanEDate", frame1);
    DtpFinBDate = NewDatePicker("DtpFinBDate", frame1);
    DtpFinEDate = NewDatePicker("DtpFinEDate", frame1);
    AddDateRangeRow(dates, 0, "Label1(1)", "下达日期:", "Label2", DtpBDate, DtpEDate);
    AddDateRangeRow(dates, 1, "Label11", "计划开工日期:", "Label13", DtpPlanBDate, DtpPlanEDate);
    AddDateRangeRow(dates, 2, "Label12", "计划完工日期:", "Label14", DtpFinBDate, DtpFinEDate);
    column->addWidget(frame1);

    auto* fraItem = new QGroupBox(page);
    fraItem->setObjectName("fraItem");
    auto* ranges = new QGridLayout(fraItem);
    ranges->addWidget(NewCaptionLabel("Label1(0)", "生产类型:", fraItem), 0, 0);
    cmbFtype = new QComboBox(fraItem);
    cmbFtype->setObjectName("cmbFtype");
    cmbFtype->setEditable(false);
    ranges->addWidget(cmbFtype, 0, 1, 1, 5);
    AddCodeRangeRow(ranges, 1, "Label4", "产品代码:", "Label7", 0);
    AddBillRangeRow(ranges, 2, "Label3", "生产任务单:", "Label8", 0);
    AddBillRangeRow(ranges, 3, "Label5", "销售订单:", "Label10", 2);
    AddCodeRangeRow(ranges, 4, "Label6", "生产车间:", "Label9", 2);
    column->addWidget(fraItem);
    column->addStretch(1);

    UseCriteria(kCriteria);
}

void frmFilter401::FillLists() {
    const std::string all = LocalizeText("全部");
    std::vector<std::string> names;
    try {
        std::shared_ptr<Recordset> rows = MiddleTier::Getdata(frmFilter401Rules::kWorkTypeQuery);
        while (rows && !rows->IsEOF()) {
            const Variant name = rows->Value("FName");
            names.push_back(name.IsNull() ? std::string() : name.ToString());
            rows->MoveNext();
        }
    } catch (const AutomationError& error) {
        // Without the middle tier the list holds "全部" alone; other errors are shown and
        // leave the list as it was.
        if (error.Number() != ErrorNumber::CannotCreateObject) {
            ShowInfoBox(LocalizeText(error.Description()));
            return;
        }
    }
    cmbFtype->clear();
    for (const std::string& entry : frmFilter401Rules::WorkTypeList(all, names)) {
        cmbFtype->addItem(QString::fromStdString(entry));
    }
}

bool frmFilter401::ValidateCondition() {
    auto serial = [](const QDateEdit* picker) {
        return static_cast<double>(picker->date().toJulianDay());
    };
    const std::vector<frmFilter401Rules::DatePair> pairs = {
        {"下达日期:", serial(DtpBDate), serial(DtpEDate)},
        {"计划开工日期:", serial(DtpPlanBDate), serial(DtpPlanEDate)},
        {"计划完工日期:", serial(DtpFinBDate), serial(DtpFinEDate)},
    };
    const int wrong = frmFilter401Rules::FirstDatePairOutOfOrder(pairs);
    if (wrong >= 0) {
        ErrorReporter().ShowMessage(LocalizeText(pairs[wrong].label) +
                                    LocalizeText(frmFilter401Rules::kDateMessage));
        QDateEdit* starts[] = {DtpBDate, DtpPlanBDate, DtpFinBDate};
        QDateEdit* ends[] = {DtpEDate, DtpPlanEDate, DtpFinEDate};
        starts[wrong]->setDate(ends[wrong]->date());
        return false;
    }
    return true;
}

void frmFilter401::ClearCondition() {
    for (int i = 0; i < 4; ++i) {
        CodeBoxAt(i)->clear();
        BillBoxAt(i)->clear();
    }
    if (cmbFtype->count() > 0) {
        cmbFtype->setCurrentIndex(0);
    }
    const QDate server = QDate(1899, 12, 30).addDays(static_cast<qint64>(g_dSysDate));
    for (QDateEdit* picker : {DtpBDate, DtpEDate}) {
        picker->setDate(QDate::currentDate() < picker->minimumDate() ? picker->minimumDate()
                                                                     : server);
    }
    for (QDateEdit* picker : {DtpPlanBDate, DtpPlanEDate, DtpFinBDate, DtpFinEDate}) {
        picker->setDate(server);
    }
}

void frmFilter401::PickBill(int index) {
    QLineEdit* box = BillBoxAt(index);
    try {
        Pickers::ListRequest request;
        std::string query;
        if (index <= 1) {
            request.systemName = "SHOPFLOOR";
            request.listId = 36;
            request.setFreeFilter = true;
            request.freeFilter = true;
            request.setFilter = true;
            request.filter = frmFilter401Rules::TaskOrderFilter(
                DateText(DtpBDate->date()), DateText(DtpEDate->date()),
                DateText(DtpPlanBDate->date()), DateText(DtpPlanEDate->date()),
                DateText(DtpFinBDate->date()), DateText(DtpFinEDate->date()));
            query = frmFilter401Rules::kTaskOrderQuery;
        } else {
            request.listId = 32;
            request.setFilter = true;
            request.filter = frmFilter401Rules::kSalesOrderFilter;
            query = frmFilter401Rules::kSalesOrderQuery;
        }
        int32_t interId = 0;
        if (!Pickers::PickFromList(request, interId)) {
            return;
        }
        std::string number;
        if (Pickers::ReadFirstValue(query + std::to_string(interId), number)) {
            box->setText(QString::fromStdString(number));
        } else {
            box->clear();
        }
    } catch (const AutomationError& error) {
        ShowInfoBox(LocalizeText(error.Description()));
    }
}
