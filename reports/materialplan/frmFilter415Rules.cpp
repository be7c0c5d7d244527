/*
 * Chooses by module the help topic, the single scope and summary entries and the controls to
 * disable; each rule only asks whether the module is the subcontract one.
 */
#include "reports/materialplan/frmFilter415Rules.h"

#include "reports/frame/Module.h"

long frmFilter415Rules::HelpTopic(const Module& module) {
    return module.IsSubcontract() ? 340134 : 330287;
}

std::vector<std::string> frmFilter415Rules::ScopeEntries(const Module& reportModule) {
    return {reportModule.IsSubcontract() ? "外部在制品" : "内部在制品"};
}

std::vector<std::string> frmFilter415Rules::SummaryEntries(const Module& reportModule) {
    return {reportModule.IsSubcontract() ? "加工单位+委外订单" : "生产车间+任务单"};
}

std::vector<std::string> frmFilter415Rules::DisabledControls(const Module& module) {
    // Subcontract disables five controls, including the suspend list; task orders disable three.
    if (module.IsSubcontract()) {
        return {"Label9", "cmdItem(6)", "cmdItem(7)", "Label12", "cmbSuspend"};
    }
    return {"Label10", "cmdItem(8)", "cmdItem(9)"};
}
