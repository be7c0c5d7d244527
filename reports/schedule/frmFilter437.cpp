#include "reports/schedule/frmFilter437.h"

#include "core/MMTS.h"
#include "platform/ui/QtDates.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using T = CriterionType;
using L = LookupKind;

// The same five keys in the INI section, the schemes and the criteria record.
const CriteriaTable kCriteria = {
    {.control = "dtpStat", .type = T::Date, .iniKey = "dtpStat", .schemeKey = "dtpStat",
     .resultKey = "dtpStat", .earliest = true},
    {.control = "txtItem(0)", .iniKey = "BItem", .schemeKey = "BItem", .resultKey = "BItem",
     .lookup = L::Item},
    {.control = "txtItem(1)", .iniKey = "EItem", .schemeKey = "EItem", .resultKey = "EItem",
     .lookup = L::Item},
    {.control = "txtItem(2)", .iniKey = "BDept", .schemeKey = "BDept", .resultKey = "BDept",
     .lookup = L::Department},
    {.control = "txtItem(3)", .iniKey = "EDept", .schemeKey = "EDept", .resultKey = "EDept",
     .lookup = L::Department},
};

} // namespace

const CriteriaTable& frmFilter437::Table() {
    return kCriteria;
}

frmFilter437::frmFilter437(QWidget* parent) : ScheduleFilterForm("frmFilter437", parent) {
    Build();
}

frmFilter437::frmFilter437(const std::string& dialogName, QWidget* parent)
    : ScheduleFilterForm(dialogName, parent) {
    Build();
}

void frmFilter437::Build() {
    resize(7515 / 15, 3510 / 15);
    QWidget* page = ConditionPage();
    auto* column = new QVBoxLayout(page);

    auto* Frame1 = new QGroupBox(page);
    Frame1->setObjectName("Frame1");
    auto* dates = new QGridLayout(Frame1);
    dtpStat = NewDatePicker("dtpStat", Frame1);
    dates->addWidget(NewCaptionLabel("Label3", "统计日期:", Frame1), 0, 0);
    dates->addWidget(dtpStat, 0, 1);
    dates->setColumnStretch(2, 1);
    column->addWidget(Frame1);

    auto* Frame2 = new QGroupBox(page);
    Frame2->setObjectName("Frame2");
    auto* ranges = new QGridLayout(Frame2);
    AddCodeRangeRow(ranges, 0, "Label4", "产品代码:", "Label7", 0);
    AddCodeRangeRow(ranges, 1, "Label5", "生产车间:", "Label1", 2);
    column->addWidget(Frame2);
    column->addStretch(1);

    UseCriteria(kCriteria);
}

bool frmFilter437::CheckCondition() {
    return true;
}

void frmFilter437::ClearCondition() {
    for (int i = 0; i < 4; ++i) {
        CodeBoxAt(i)->clear();
    }
    const QDate today = QtDates::DateOf(TodaySerial());
    dtpStat->setDate(today < dtpStat->minimumDate() ? dtpStat->minimumDate() : today);
}
