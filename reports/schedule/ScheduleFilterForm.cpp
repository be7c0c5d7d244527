#include "reports/schedule/ScheduleFilterForm.h"

#include "platform/automation/AutomationError.h"
#include "platform/automation/NamedValues.h"

namespace {

struct DialogInfo {
    const char* name;
    const char* caption;
    long helpTopic;
    const char* illegalCaption;
};

const DialogInfo kDialogs[] = {
    {"frmFilter430", "生产排产表", 0, "输入"},
    {"frmFirter433", "生产物料耗用汇总表", 0, "输入"},
    {"frmFilter437", "月生产进度统计表", 330108, ""},
    {"frmFilter438", "生产任务单汇报明细表", 330222, "输入"},
    {"frmFilter600", "周生产计划完成率", 330287, ""},
};

} // namespace

FilterForm::Options ScheduleFilterForm::OptionsOf(const std::string& dialogName) {
    for (const DialogInfo& info : kDialogs) {
        if (dialogName == info.name) {
            Options options;
            options.caption = info.caption;
            options.helpTopic = info.helpTopic;
            options.illegalCaption = info.illegalCaption;
            options.cancelName = "cmdCancel";
            return options;
        }
    }
    RaiseError(ErrorNumber::InvalidProcedureCall, "No scheduling dialog " + dialogName + ".");
}

ScheduleFilterForm::ScheduleFilterForm(const std::string& dialogName, QWidget* parent)
    : FilterForm(OptionsOf(dialogName), parent) {
    setObjectName(QString::fromStdString(dialogName));
}

bool ScheduleFilterForm::ValidateCondition() {
    bool ok = false;
    try {
        ok = CheckCondition();
    } catch (const std::exception& error) {
        ShowError(error);
        ok = false;
    }
    if (!ok && m_Result) {
        m_Result->SetValue("OK", false);
    }
    return ok;
}
