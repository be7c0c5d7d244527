#include "reports/ordersource/frmFirter548.h"

#include "core/LocalDb.h"
#include "core/MMTS.h"
#include "core/MRpt.h"
#include "core/MRptPlan.h"
#include "core/dialogs/frmList.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/ui/QtDates.h"
#include "reports/frame/Pickers.h"
#include "reports/ordersource/frmFirter548Rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

namespace Rules = frmFirter548Rules;

FilterForm::Options DialogOptions() {
    FilterForm::Options options;
    options.caption = "任务单领料明细表";
    options.helpTopic = 330110;
    options.testSwitch = false;
    return options;
}

using T = CriterionType;
using L = LookupKind;

// Rows in the order the INI section is written; schemeAt and resultAt give the places in the
// schemes and the criteria record. "SUBID" and "LongNumber" follow in the record. The lists are
// loaded by the dialog's rules.
const CriteriaTable kCriteria = {
    {.control = "DtpBDate(0)", .type = T::Date, .iniKey = "BBeginDate", .schemeKey = "BBeginDate",
     .resultKey = "BBeginDate", .schemeAt = 1, .resultAt = 1, .earliest = true},
    {.control = "DtpEDate(0)", .type = T::Date, .iniKey = "EBeginDate", .schemeKey = "EBeginDate",
     .resultKey = "EBeginDate", .schemeAt = 2, .resultAt = 2, .earliest = true},
    {.control = "DtpBDate(1)", .type = T::Date, .iniKey = "BFinishDate",
     .schemeKey = "BFinishDate", .resultKey = "BFinishDate", .schemeAt = 3, .resultAt = 3,
     .earliest = true},
    {.control = "DtpEDate(1)", .type = T::Date, .iniKey = "EFinishDate",
     .schemeKey = "EFinishDate", .resultKey = "EFinishDate", .schemeAt = 4, .resultAt = 4,
     .earliest = true},
    {.control = "txtItem(2)", .iniKey = "BPItem", .schemeKey = "BPItem",
     .resultKey = "BPItemNumber", .schemeAt = 5, .resultAt = 5, .trimmed = true,
     .lookup = L::Item},
    {.control = "txtItem(3)", .iniKey = "EPItem", .schemeKey = "EPItem",
     .resultKey = "EPItemNumber", .schemeAt = 6, .resultAt = 6, .trimmed = true,
     .lookup = L::Item},
    {.control = "txtItem(4)", .iniKey = "BCust", .schemeKey = "BCust", .resultKey = "BCustNumber",
     .schemeAt = 7, .resultAt = 7, .trimmed = true, .lookup = L::Own},
    {.control = "txtItem(5)", .iniKey = "ECust", .schemeKey = "ECust", .resultKey = "ECustNumber",
     .schemeAt = 8, .resultAt = 8, .trimmed = true, .lookup = L::Own},
    {.control = "txtItem(6)", .iniKey = "BDept", .schemeKey = "BDept", .resultKey = "BDeptNumber",
     .schemeAt = 9, .resultAt = 9, .trimmed = true, .lookup = L::Department},
    {.control = "txtItem(7)", .iniKey = "EDept", .schemeKey = "EDept", .resultKey = "EDeptNumber",
     .schemeAt = 10, .resultAt = 10, .trimmed = true, .lookup = L::Department},
    {.control = "txtItem(8)", .iniKey = "BSuply", .schemeKey = "BSuply",
     .resultKey = "BSuplyNumber", .schemeAt = 11, .resultAt = 11, .trimmed = true,
     .lookup = L::ProcessingUnit},
    {.control = "txtItem(9)", .iniKey = "ESuply", .schemeKey = "ESuply",
     .resultKey = "ESuplyNumber", .schemeAt = 12, .resultAt = 12, .trimmed = true,
     .lookup = L::ProcessingUnit},
    {.control = "txtItem(0)", .iniKey = "BPick", .schemeKey = "BPick", .resultKey = "BPick",
     .schemeAt = 13, .resultAt = 13, .defaultText = "0", .trimmed = true},
    {.control = "txtItem(1)", .iniKey = "EPick", .schemeKey = "EPick", .resultKey = "EPick",
     .schemeAt = 14, .resultAt = 14, .defaultText = "100", .trimmed = true},
    {.control = "txtItem(10)", .iniKey = "BDeduct", .schemeKey = "BDeduct", .resultKey = "BDeduct",
     .schemeAt = 15, .resultAt = 15, .defaultText = "0", .trimmed = true},
    {.control = "txtItem(11)", .iniKey = "EDeduct", .schemeKey = "EDeduct", .resultKey = "EDeduct",
     .schemeAt = 16, .resultAt = 16, .defaultText = "100", .trimmed = true},
    {.control = "cboSum", .type = T::List, .iniKey = "cboSum", .schemeKey = "cboSum",
     .resultKey = "cboSum", .schemeAt = 17, .resultAt = 19, .defaultText = "0", .ownLoad = true},
    {.control = "cboCheckState", .type = T::List, .iniKey = "CheckState",
     .schemeKey = "CheckState", .resultKey = "CheckState", .schemeAt = 18, .resultAt = 17,
     .defaultText = "0", .ownLoad = true},
    {.control = "cboUnitMode", .type = T::List, .iniKey = "UnitMode", .schemeKey = "UnitMode",
     .resultKey = "UnitMode", .schemeAt = 20, .resultAt = 18, .defaultText = "0", .ownLoad = true},
    {.control = "cboSuspend", .type = T::List, .iniKey = "SuspendState",
     .schemeKey = "SuspendState", .resultKey = "SuspendState", .schemeAt = 19, .resultAt = 20,
     .defaultText = "0", .ownLoad = true},
    {.control = "chkOnlyShowSum", .type = T::Check, .iniKey = "OnlyShowSum",
     .schemeKey = "OnlyShowSum", .schemeAt = 21, .resultAt = 21, .defaultText = "0"},
};

} // namespace

const CriteriaTable& frmFirter548::Table() {
    return kCriteria;
}

QLineEdit* frmFirter548::NewPercentBox(int index, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString("txtItem(%1)").arg(index));
    box->setAlignment(Qt::AlignRight);
    return box;
}

frmFirter548::frmFirter548(QWidget* parent) : FilterForm(DialogOptions(), parent) {
    resize(9720 / 15, 5685 / 15);
    QWidget* page = ConditionPage();
    auto* column = new QVBoxLayout(page);

    auto* fraItem = new QGroupBox(page);
    fraItem->setObjectName("fraItem");
    auto* rows = new QGridLayout(fraItem);
    for (int i = 0; i < 2; ++i) {
        DtpBDate[i] = NewDatePicker("DtpBDate(" + std::to_string(i) + ")", fraItem);
        DtpEDate[i] = NewDatePicker("DtpEDate(" + std::to_string(i) + ")", fraItem);
    }
    AddDateRangeRow(rows, 0, "lblBeginDate", "计划开工日期：", "lblTo(0)", DtpBDate[0], DtpEDate[0]);
    AddDateRangeRow(rows, 1, "lblFinishDate", "计划完工日期：", "lblTo(1)", DtpBDate[1],
                    DtpEDate[1]);
    AddCodeRangeRow(rows, 2, "lblTask", "生产任务单：", "lblTo(2)", 4);
    AddCodeRangeRow(rows, 3, "lblItem", "产品代码：", "lblTo(3)", 2);
    lblDept = AddCodeRangeRow(rows, 4, "lblDept", "生产车间：", "lblTo(4)", 6);
    lblSupplier = AddCodeRangeRow(rows, 5, "lblSupplier", "加工单位：", "lblTo(5)", 8);
    AddRangeRow(rows, 6, "lblPick", "领料比例：", "lblTo(6)", NewPercentBox(0, fraItem),
                NewCaptionLabel("lblTo(10)", "%", fraItem), NewPercentBox(1, fraItem),
                NewCaptionLabel("lblTo(8)", "%", fraItem));
    AddRangeRow(rows, 7, "lblDeduct", "扣料比例：", "lblTo(7)", NewPercentBox(10, fraItem),
                NewCaptionLabel("lblTo(11)", "%", fraItem), NewPercentBox(11, fraItem),
                NewCaptionLabel("lblTo(9)", "%", fraItem));
    column->addWidget(fraItem);

    cboCheckState = NewList("cboCheckState", page);
    cboSuspend = NewList("cboSuspend", page);
    cboSum = NewList("cboSum", page);
    cboUnitMode = NewList("cboUnitMode", page);
    column->addLayout(NewListGrid(page, {{"lblStatus", "单据状态：", cboCheckState},
                                         {"lblSuspend", "挂起标志：", cboSuspend},
                                         {"lblSum", "汇总类型：", cboSum},
                                         {"lblUnit", "计量单位：", cboUnitMode}}));
    column->addStretch(1);

    // Never shown: its value is only kept with the criteria.
    chkOnlyShowSum = new QCheckBox(QString::fromUtf8("仅显示汇总行"), page);
    chkOnlyShowSum->setObjectName("chkOnlyShowSum");
    chkOnlyShowSum->setVisible(false);

    connect(cboCheckState, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { OnStatusClick(); });

    UseCriteria(kCriteria);
}

void frmFirter548::LoadCaptions() {
    FilterForm::LoadCaptions();
    chkOnlyShowSum->setText(QString::fromStdString(LocalizeText("仅显示汇总行")));
}

void frmFirter548::showEvent(QShowEvent* e) {
    LayOutForModule();
    FilterForm::showEvent(e);
}

void frmFirter548::LayOutForModule() {
    // One of the two rows is shown; the other keeps its values.
    const bool subc = m_sSubID == "SUBC";
    const int hidden = subc ? 6 : 8;
    const int shown = subc ? 8 : 6;
    auto show = [this](int first, bool on, QLabel* label, const char* to) {
        label->setVisible(on);
        if (QWidget* toLabel = Control(to)) {
            toLabel->setVisible(on);
        }
        for (int i = first; i < first + 2; ++i) {
            CodeBoxAt(i)->setVisible(on);
            if (QWidget* button = Control("cmdItem(" + std::to_string(i) + ")")) {
                button->setVisible(on);
            }
        }
    };
    show(hidden, false, subc ? lblDept : lblSupplier, subc ? "lblTo(4)" : "lblTo(5)");
    show(shown, true, subc ? lblSupplier : lblDept, subc ? "lblTo(5)" : "lblTo(4)");
}

void frmFirter548::FillLists() {
    FillList(cboCheckState, {"全部", "下达", "结案"}, 0);
    FillList(cboSuspend, {"全部", "挂起", "未挂起"}, 0);
    FillList(cboUnitMode, Rules::UnitModeEntries(g_lDoubleUnit), 0);
    FillList(cboSum, {"产品", "生产部门+产品"}, 0);
}

void frmFirter548::ApplyIniRules(const IniText& stored) {
    // Each list on its own: a remembered index beyond a list selects its last entry, one that
    // is no whole number is skipped (both told); the status first, whose rule resets the
    // suspension list. Without the common unit the unit list stays at the base unit.
    auto load = [&](const char* key, QComboBox* list) {
        const std::string text = stored(key, "0");
        if (ListTakes(list, text)) {
            SetListIndex(list, text);
            return;
        }
        NoteUntaken(list, text);
        const double index = IsNumericText(text) ? RoundHalfEven(Val(text)) : -2;
        if (index >= list->count() && list->count() > 0) {
            list->setCurrentIndex(list->count() - 1);
        }
    };
    load("CheckState", cboCheckState);
    OnStatusClick();
    load("cboSum", cboSum);
    if (g_lDoubleUnit != 0) {
        load("UnitMode", cboUnitMode);
    } else {
        cboUnitMode->setCurrentIndex(0);
    }
    load("SuspendState", cboSuspend);
    OnStatusClick();
}

void frmFirter548::ApplySchemeRules(const std::shared_ptr<Recordset>& rows) {
    // An index a list does not have leaves it as it was, and is told.
    LoadListIndex(cboCheckState, GetPlanItem(rows, "CheckState", "0"));
    OnStatusClick();
    if (g_lDoubleUnit != 0) {
        LoadListIndex(cboUnitMode, GetPlanItem(rows, "UnitMode", "0"));
    } else {
        cboUnitMode->setCurrentIndex(0);
    }
    LoadListIndex(cboSum, GetPlanItem(rows, "cboSum", "0"));
    LoadListIndex(cboSuspend, GetPlanItem(rows, "SuspendState", "0"));
    OnStatusClick();
}

void frmFirter548::OnStatusClick() {
    const bool enabled = Rules::SuspendEnabled(cboCheckState->currentIndex());
    if (!enabled) {
        cboSuspend->setCurrentIndex(0);
    }
    cboSuspend->setEnabled(enabled);
}

bool frmFirter548::ValidateCondition() {
    for (int pair = 0; pair < 2; ++pair) {
        if (DtpBDate[pair]->date() > DtpEDate[pair]->date()) {
            ShowInfoBox(LocalizeText("起始日期不能大于截止日期!"));
            DtpBDate[pair]->setDate(DtpEDate[pair]->date());
            return false;
        }
    }
    const auto number = [this](int index) {
        return Rules::IsNonNegativeNumber(CodeBoxAt(index)->text().toStdString());
    };
    if (!number(0) || !number(1)) {
        ShowInfoBox(LocalizeText("领料比例必须为大于等于零的数!"));
        return false;
    }
    if (!number(10) || !number(11)) {
        ShowInfoBox(LocalizeText("扣料比例必须为大于等于零的数!"));
        return false;
    }
    m_Result->SetValue("SUBID", m_sSubID);
    m_Result->SetValue("LongNumber", g_bLongNumber);
    return true;
}

void frmFirter548::ClearCondition() {
    for (int i = 0; i < 12; ++i) {
        CodeBoxAt(i)->clear();
    }
    const QDate today = QtDates::DateOf(TodaySerial());
    for (int pair = 0; pair < 2; ++pair) {
        for (QDateEdit* picker : {DtpBDate[pair], DtpEDate[pair]}) {
            picker->setDate(today < picker->minimumDate() ? picker->minimumDate() : today);
        }
    }
    for (QComboBox* list : {cboSum, cboUnitMode, cboCheckState, cboSuspend}) {
        list->setCurrentIndex(0);
    }
    OnStatusClick();
}

void frmFirter548::PickOwn(int index) {
    QLineEdit* box = CodeBoxAt(index);
    try {
        const std::string local = GetLocalConnectString();
        if (local.empty()) {
            return;
        }
        const int status = cboCheckState->currentIndex();
        frmList picker;
        picker.SetBaseInfo(Pickers::PickerBaseInfo());
        picker.SetListID(36);
        picker.SetListShowStatus(2);
        picker.SetLocalCnn(local);
        picker.SetMultiSelect(false);
        const std::string billType = Rules::DestBillTransType(status);
        if (!billType.empty()) {
            picker.SetDestBillTransType(billType);
        }
        picker.SetFilter(Rules::TaskOrderFilter(status, cboSuspend->currentIndex(), m_sSubID));
        picker.SetFreeFilter(true);
        int32_t interId = 0;
        if (!Pickers::ShowPicker(picker, interId)) {
            return;
        }
        std::string number;
        if (Pickers::ReadFirstValue("Select FBillNo From ICMO Where FInterID=" +
                                        std::to_string(interId),
                                    number)) {
            box->setText(QString::fromStdString(number));
        }
    } catch (const std::exception&) {
        // A picker that fails says nothing; the box keeps its text.
    }
}
