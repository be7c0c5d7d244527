#include "reports/schedule/Rpt430Batch.h"

#include "core/MRpt.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/BatchText.h"
#include "reports/schedule/ScheduleReport.h"

const char* Rpt430Batch::Text() {
    return
#include "reports/schedule/Rpt430Batch.sql.inc"
        ;
}

Rpt430Batch::Inputs Rpt430Batch::InputsOf(const NamedValues& criteria) {
    Inputs in;
    in.sumMode = ScheduleReport::CriterionLong(criteria, "SumMode");
    if (in.sumMode < 1 || in.sumMode > 3) {
        RaiseError(ErrorNumber::TypeMismatch,
                   "The criterion \"SumMode\" is no grouping: " + std::to_string(in.sumMode));
    }
    in.displayUnLocked = ScheduleReport::CriterionBool(criteria, "DisplayUnLocked");
    in.startCycleSeq = ScheduleReport::CriterionLong(criteria, "StartCycleSeq");
    in.endCycleSeq = ScheduleReport::CriterionLong(criteria, "EndCycleSeq");
    in.bDept = ScheduleReport::CriterionText(criteria, "BDeptNumberInner");
    in.eDept = ScheduleReport::CriterionText(criteria, "EDeptNumberInner");
    in.bItem = ScheduleReport::CriterionText(criteria, "BItemNumberInner");
    in.eItem = ScheduleReport::CriterionText(criteria, "EItemNumberInner");
    in.bCust = ScheduleReport::CriterionLong(criteria, "BCustNumberInner");
    in.eCust = ScheduleReport::CriterionLong(criteria, "ECustNumberInner");
    return in;
}

std::string Rpt430Batch::CriteriaLines(const Inputs& in) {
    auto text = [](const std::string& value) { return "'" + SqlQuote(value) + "'"; };
    const std::string nl = "\r\n";
    return "SET @SumMode = " + std::to_string(in.sumMode) + nl +
           "SET @optDisplay = " + (in.displayUnLocked ? "1" : "0") + nl +
           "SET @StartCycleSeq = " + std::to_string(in.startCycleSeq) + nl +
           "SET @EndCycleSeq = " + std::to_string(in.endCycleSeq) + nl +
           "SET @BDept = " + text(in.bDept) + nl +
           "SET @EDept = " + text(in.eDept) + nl +
           "SET @BItem = " + text(in.bItem) + nl +
           "SET @EItem = " + text(in.eItem) + nl +
           "SET @BCust = " + std::to_string(in.bCust) + nl +
           "SET @ECust = " + std::to_string(in.eCust);
}

std::string Rpt430Batch::Build(const Inputs& in) {
    return BatchText(Text()).Slot("criteria", CriteriaLines(in)).Fill();
}
