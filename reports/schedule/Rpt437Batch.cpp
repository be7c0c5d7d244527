#include "reports/schedule/Rpt437Batch.h"

#include "reports/frame/BatchText.h"
#include "reports/schedule/ProgressCriteria.h"
#include "reports/schedule/ScheduleReport.h"

const char* Rpt437Batch::Text() {
    return
#include "reports/schedule/Rpt437Batch.sql.inc"
        ;
}

Rpt437Batch::Inputs Rpt437Batch::InputsOf(const NamedValues& criteria, bool longNumber) {
    namespace C = ProgressCriteria;
    const std::string code = longNumber ? "FNumber" : "FShortNumber";
    Inputs in;
    in.statDate = ScheduleReport::CriterionDate(criteria, "dtpStat");
    const std::string bItem = ScheduleReport::CriterionText(criteria, "BItem"),
                      eItem = ScheduleReport::CriterionText(criteria, "EItem");
    const std::string bDept = ScheduleReport::CriterionText(criteria, "BDept"),
                      eDept = ScheduleReport::CriterionText(criteria, "EDept");
    const bool item = C::IsSet(bItem) || C::IsSet(eItem);
    const bool dept = C::IsSet(bDept) || C::IsSet(eDept);
    const std::string itemJoin = " INNER JOIN t_ICItem i1 ON t1.FItemID = i1.FItemID";
    const std::string itemBounds = C::Bounds("i1." + code, bItem, eItem);
    if (dept) {
        in.taskFrom += " INNER JOIN t_Department d1 ON t1.FWorkShop = d1.FItemID";
    }
    if (item) {
        in.taskFrom += itemJoin;
        in.itemFrom = itemJoin;
    }
    in.taskWhere = itemBounds + C::Bounds("d1." + code, bDept, eDept);
    in.itemWhere = itemBounds;
    return in;
}

std::string Rpt437Batch::BuildSql() const {
    return BatchText(Text())
        .Slot("statDate", "SET @dStat = " + m_in.statDate)
        .Slot("taskFrom", m_in.taskFrom)
        .Slot("taskWhere", m_in.taskWhere)
        .Slot("itemFrom", m_in.itemFrom)
        .Slot("itemWhere", m_in.itemWhere)
        .Fill();
}
