#pragma once
// A filter dialog for the frame's tests: a date pair, a code range with lookups, a list and a
// check box, registered as criteria in this order.
#include "core/MMTS.h"
#include "platform/automation/NamedValues.h"
#include "reports/frame/FilterForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <vector>

namespace frametest {

class TestFilterDialog : public FilterForm {
public:
    explicit TestFilterDialog(Options options = DefaultOptions()) : FilterForm(options) {
        setObjectName("frmFilterTest");
        QWidget* page = ConditionPage();
        auto* grid = new QGridLayout(page);
        DtpBDate = NewDatePicker("DtpBDate", page);
        DtpEDate = NewDatePicker("DtpEDate", page);
        CodeBox from = NewCodeBox(0, page);
        CodeBox to = NewCodeBox(1, page);
        cboStatus = new QComboBox(page);
        cboStatus->setObjectName("cboStatus");
        chkSum = new QCheckBox("汇总", page);
        chkSum->setObjectName("chkSum");
        grid->addWidget(DtpBDate, 0, 0);
        grid->addWidget(DtpEDate, 0, 1);
        grid->addWidget(from.box, 1, 0);
        grid->addWidget(from.button, 1, 1);
        grid->addWidget(to.box, 2, 0);
        grid->addWidget(to.button, 2, 1);
        grid->addWidget(cboStatus, 3, 0);
        grid->addWidget(chkSum, 4, 0);
        AddDateCriterion("BDate", DtpBDate, true);
        AddDateCriterion("EDate", DtpEDate, true);
        AddTextCriterion("BItem", from.box);
        AddTextCriterion("EItem", to.box);
        AddListCriterion("Status", cboStatus);
        AddCheckCriterion("Sum", chkSum);
        connect(chkSum, &QCheckBox::toggled, this, [this](bool) { ++sumRuleRuns; });
    }

    static Options DefaultOptions() {
        Options options;
        options.caption = "测试报表";
        options.helpTopic = 330104;
        return options;
    }

    QDateEdit* DtpBDate = nullptr;
    QDateEdit* DtpEDate = nullptr;
    QComboBox* cboStatus = nullptr;
    QCheckBox* chkSum = nullptr;
    std::vector<std::pair<int, long>> lookups;
    int sumRuleRuns = 0;

    using FilterForm::Criteria;

protected:
    void FillLists() override {
        cboStatus->clear();
        cboStatus->addItems({"全部", "下达", "结案"});
    }
    bool ValidateCondition() override {
        if (DtpBDate->date() > DtpEDate->date()) {
            ShowInfoBox(LocalizeText("日期:") + LocalizeText("起始日期不能大于截止日期!"));
            DtpBDate->setDate(DtpEDate->date());
            return false;
        }
        m_Result->SetValue("OK", true);
        m_Result->SetValue("BDate", DtpBDate->date().toString("yyyy-MM-dd").toStdString());
        m_Result->SetValue("EDate", DtpEDate->date().toString("yyyy-MM-dd").toStdString());
        m_Result->SetValue("BItem", CodeBoxAt(0)->text().toStdString());
        m_Result->SetValue("EItem", CodeBoxAt(1)->text().toStdString());
        m_Result->SetValue("Status", static_cast<int32_t>(cboStatus->currentIndex()));
        m_Result->SetValue("Sum", chkSum->isChecked());
        return true;
    }
    void ClearCondition() override {
        CodeBoxAt(0)->clear();
        CodeBoxAt(1)->clear();
        cboStatus->setCurrentIndex(0);
    }
    void LookupItem(int index, long key) override { lookups.emplace_back(index, key); }
};

} // namespace frametest
