#include "reports/taskorder/frmFilter401.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/NamedValues.h"
#include "platform/files/ErrorReporter.h"
#include "reports/taskorder/TaskOrderPickers.h"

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

} // namespace

frmFilter401::frmFilter401(QWidget* parent) : FilterForm(Options401(), parent) {
    resize(8145 / 15, 4980 / 15);
    QWidget* page = ConditionPage();
    auto* column = new QVBoxLayout(page);

    auto* frame1 = new QGroupBox(page);
    frame1->setObjectName("Frame1");
    auto* dates = new QGridLayout(frame1);
    auto dateRow = [&](int row, const char* name, const std::string& text, const char* toName,
                       QDateEdit* from, QDateEdit* to) {
        dates->addWidget(NewCaptionLabel(name, text, frame1), row, 0);
        dates->addWidget(from, row, 1);
        dates->addWidget(NewCaptionLabel(toName, "至:", frame1), row, 2);
        dates->addWidget(to, row, 3);
    };
    DtpBDate = NewDatePicker("DtpBDate", frame1);
    DtpEDate = NewDatePicker("DtpEDate", frame1);
    DtpPlanBDate = NewDatePicker("DtpPlanBDate", frame1);
    DtpPlanEDate = NewDatePicker("DtpPlanEDate", frame1);
    DtpFinBDate = NewDatePicker("DtpFinBDate", frame1);
    DtpFinEDate = NewDatePicker("DtpFinEDate", frame1);
    dateRow(0, "Label1(1)", "下达日期:", "Label2", DtpBDate, DtpEDate);
    dateRow(1, "Label11", "计划开工日期:", "Label13", DtpPlanBDate, DtpPlanEDate);
    dateRow(2, "Label12", "计划完工日期:", "Label14", DtpFinBDate, DtpFinEDate);
    column->addWidget(frame1);

    auto* fraItem = new QGroupBox(page);
    fraItem->setObjectName("fraItem");
    auto* ranges = new QGridLayout(fraItem);
    ranges->addWidget(NewCaptionLabel("Label1(0)", "生产类型:", fraItem), 0, 0);
    cmbFtype = new QComboBox(fraItem);
    cmbFtype->setObjectName("cmbFtype");
    cmbFtype->setEditable(false);
    ranges->addWidget(cmbFtype, 0, 1, 1, 5);
    auto codeRow = [&](int row, const char* name, const std::string& text, const char* toName,
                       CodeBox from, CodeBox to) {
        ranges->addWidget(NewCaptionLabel(name, text, fraItem), row, 0);
        ranges->addWidget(from.box, row, 1);
        ranges->addWidget(from.button, row, 2);
        ranges->addWidget(NewCaptionLabel(toName, "至:", fraItem), row, 3);
        ranges->addWidget(to.box, row, 4);
        ranges->addWidget(to.button, row, 5);
    };
    codeRow(1, "Label4", "产品代码:", "Label7", NewCodeBox(0, fraItem), NewCodeBox(1, fraItem));
    codeRow(2, "Label3", "生产任务单:", "Label8", NewBillBox(0, fraItem), NewBillBox(1, fraItem));
    codeRow(3, "Label5", "销售订单:", "Label10", NewBillBox(2, fraItem), NewBillBox(3, fraItem));
    codeRow(4, "Label6", "生产车间:", "Label9", NewCodeBox(2, fraItem), NewCodeBox(3, fraItem));
    column->addWidget(fraItem);
    column->addStretch(1);

    // One criterion per key of the INI section and the schemes (the same keys; the list is
    // the one list, the release dates the first date pair).
    AddDateCriterion("BDate", DtpBDate, true);
    AddDateCriterion("EDate", DtpEDate, true);
    AddDateCriterion("PlanBDate", DtpPlanBDate, false);
    AddDateCriterion("PlanEDate", DtpPlanEDate, false);
    AddDateCriterion("FinBDate", DtpFinBDate, false);
    AddDateCriterion("FinEDate", DtpFinEDate, false);
    AddTextCriterion("BItem", CodeBoxAt(0));
    AddTextCriterion("EItem", CodeBoxAt(1));
    AddTextCriterion("BBill", BillBoxAt(0));
    AddTextCriterion("EBill", BillBoxAt(1));
    AddTextCriterion("BORDER", BillBoxAt(2));
    AddTextCriterion("EORDER", BillBoxAt(3));
    AddTextCriterion("BWorkShop", CodeBoxAt(2));
    AddTextCriterion("EWorkShop", CodeBoxAt(3));
    AddListCriterion("FType", cmbFtype);
}

void frmFilter401::FillLists() {
    const QString all = QString::fromStdString(LocalizeText("全部"));
    ObjectRef middleTier;
    try {
        middleTier = CreateObject("NorvMShopRpt.data");
    } catch (const AutomationError&) {
    }
    if (!middleTier) {
        cmbFtype->clear();
        cmbFtype->addItem(all);
        return;
    }
    try {
        VariantArgs args{Variant(GetPropsString()), Variant(frmFilter401Rules::kWorkTypeQuery)};
        std::shared_ptr<Recordset> rows =
            middleTier->Invoke("Getdata", CallKind::Method, args).As<Recordset>();
        cmbFtype->clear();
        if (!rows) {
            cmbFtype->addItem(all);
            return;
        }
        cmbFtype->addItem(all);
        while (!rows->IsEOF()) {
            const Variant name = rows->Value("FName");
            const std::string text = name.IsNull() ? std::string() : name.ToString();
            if (!TrimText(text).empty()) {
                cmbFtype->addItem(QString::fromStdString(text));
            }
            rows->MoveNext();
        }
    } catch (const AutomationError& error) {
        ShowInfoBox(LocalizeText(error.Description()));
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
    m_Result->SetValue("OK", true);
    m_Result->SetValue("FOrderType", cmbFtype->currentText().toStdString());
    m_Result->SetValue("BDate", DateText(DtpBDate->date()));
    m_Result->SetValue("EDate", DateText(DtpEDate->date()));
    m_Result->SetValue("PlanBDate", DateText(DtpPlanBDate->date()));
    m_Result->SetValue("PlanEDate", DateText(DtpPlanEDate->date()));
    m_Result->SetValue("FinBDate", DateText(DtpFinBDate->date()));
    m_Result->SetValue("FinEDate", DateText(DtpFinEDate->date()));
    m_Result->SetValue("BItemNumber", CodeBoxAt(0)->text().toStdString());
    m_Result->SetValue("EItemNumber", CodeBoxAt(1)->text().toStdString());
    m_Result->SetValue("BBill", TrimmedText(BillBoxAt(0)));
    m_Result->SetValue("EBill", TrimmedText(BillBoxAt(1)));
    m_Result->SetValue("BORDER", TrimmedText(BillBoxAt(2)));
    m_Result->SetValue("EORDER", TrimmedText(BillBoxAt(3)));
    m_Result->SetValue("BWorkShop", TrimmedText(CodeBoxAt(2)));
    m_Result->SetValue("EWorkshop", TrimmedText(CodeBoxAt(3)));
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

void frmFilter401::LookupItem(int index, long key) {
    if (key != 0 && key != 118 && key != 119) {
        return;
    }
    if (index <= 1) {
        TaskOrderPickers::LookupCodeBox(CodeBoxAt(index), 4, "");
    } else {
        TaskOrderPickers::LookupCodeBox(CodeBoxAt(index), 2, "FDProperty=1070");
    }
}

void frmFilter401::PickBill(int index) {
    QLineEdit* box = BillBoxAt(index);
    try {
        TaskOrderPickers::ListRequest request;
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
        if (!TaskOrderPickers::PickFromList(request, interId)) {
            return;
        }
        std::string number;
        if (TaskOrderPickers::ReadFirstValue(query + std::to_string(interId), number)) {
            box->setText(QString::fromStdString(number));
        } else {
            box->clear();
        }
    } catch (const AutomationError& error) {
        ShowInfoBox(LocalizeText(error.Description()));
    }
}
