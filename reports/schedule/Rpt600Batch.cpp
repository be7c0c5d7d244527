#include "reports/schedule/Rpt600Batch.h"

#include "core/MRpt.h"
#include "reports/frame/BatchText.h"
#include "reports/schedule/ScheduleReport.h"

const char* Rpt600Batch::Text() {
    return
#include "reports/schedule/Rpt600Batch.sql.inc"
        ;
}

Rpt600Batch::Inputs Rpt600Batch::InputsOf(const NamedValues& criteria, bool longNumber) {
    const std::string code = longNumber ? "FNumber" : "FShortNumber";
    Inputs in;
    in.statDate = ScheduleReport::CriterionDate(criteria, "dtpStat");
    in.longNumber = longNumber;
    const struct {
        const char* key;
        const char* column;
        const char* op;
    } ranges[] = {{"BItem", "item1.", ">="}, {"EItem", "item1.", "<="},
                  {"BDept", "dep.", ">="}, {"EDept", "dep.", "<="}};
    for (const auto& r : ranges) {
        const std::string value = ScheduleReport::CriterionText(criteria, r.key);
        if (!value.empty()) {
            in.rangeWhere += std::string(" AND ") + r.column + code + r.op + "'" + SqlQuote(value) + "'";
        }
    }
    return in;
}

std::string Rpt600Batch::BuildSql() const {
    return BatchText(Text())
        .Slot("statDate", "SET @dStat = " + m_in.statDate)
        .Slot("rangeWhere", m_in.rangeWhere)
        .Slot("rightsFrom", m_in.rightsFrom)
        .Slot("rightsWhere", m_in.rightsWhere.empty() ? "" : " AND " + m_in.rightsWhere)
        .Choose("code", m_in.longNumber ? "long" : "short")
        .Fill();
}
