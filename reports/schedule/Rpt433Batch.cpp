#include "reports/schedule/Rpt433Batch.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "reports/frame/BatchText.h"
#include "reports/schedule/ScheduleReport.h"

namespace {

// " AND column >= 'from'" and " AND column <= 'to'" for each bound that is not blank; the value
// is compared as given. True when either bound was given.
bool Bounds(std::string& where, const std::string& column, const std::string& from,
            const std::string& to) {
    bool any = false;
    if (!TrimText(from).empty()) {
        where += " AND " + column + " >= '" + SqlQuote(from) + "'";
        any = true;
    }
    if (!TrimText(to).empty()) {
        where += " AND " + column + " <= '" + SqlQuote(to) + "'";
        any = true;
    }
    return any;
}

} // namespace

const char* Rpt433Batch::Text() {
    return
#include "reports/schedule/Rpt433Batch.sql.inc"
        ;
}

Rpt433Batch::Inputs Rpt433Batch::InputsOf(const NamedValues& criteria, bool longNumber) {
    using R = ScheduleReport;
    const std::string code = longNumber ? "FNumber" : "FShortNumber";
    auto text = [&](const char* key) { return R::CriterionText(criteria, key); };
    Inputs in;
    in.bDate = R::CriterionDate(criteria, "dtpBDate");
    in.eDate = R::CriterionDate(criteria, "dtpEDate");
    in.scope = R::CriterionLong(criteria, "cboStock");
    in.keyMaterial = in.scope == 2;

    // untied lines: the requisition's department
    if (Bounds(in.freeWhere, "d." + code, text("BDept"), text("EDept"))) {
        in.freeFrom = ", t_Department d";
        in.freeWhere += " AND b.FDeptID = d.FItemID";
    }
    // tied lines: the same, and the task order's conditions
    in.tiedFrom = in.freeFrom;
    in.tiedWhere = in.freeWhere;
    if (Bounds(in.tiedWhere, "p." + code, text("BProc"), text("EProc"))) {
        in.tiedFrom += ", t_ICItem p";
        in.tiedWhere += " AND m.FItemID = p.FItemID";
    }
    Bounds(in.tiedWhere, "m.FBillNo", text("BIcmo"), text("EIcmo"));
    const std::string type = text("cboState");
    if (type != LocalizeText("全部")) {
        in.tiedFrom += ", t_WorkType w";
        in.tiedWhere += " AND m.FWorkTypeID = w.FInterID AND w.FName = " +
                        R::CriterionQuoted(criteria, "cboState");
    }
    switch (R::CriterionLong(criteria, "cboIcmo")) {
    case 0:
        in.tiedWhere += " AND m.FCancellation = 0";
        break;
    case 1:
        in.tiedWhere += " AND m.FStatus IN (1, 2) AND m.FCancellation = 0";
        break;
    case 2:
        in.tiedWhere += " AND m.FStatus = 3 AND m.FCancellation = 0";
        break;
    default:
        break;
    }
    switch (R::CriterionLong(criteria, "cboSuspend")) {
    case 1:
        in.tiedWhere += " AND m.FSuspend = 1 AND m.FCancellation = 0";
        break;
    case 2:
        in.tiedWhere += " AND m.FSuspend = 0 AND m.FCancellation = 0";
        break;
    default:
        break;
    }
    Bounds(in.itemWhere, "c." + code, text("BItem"), text("EItem"));
    return in;
}

std::string Rpt433Batch::Build(const Inputs& in) {
    const std::string nl = "\r\n";
    const std::string criteria = "SET @Scope = " + std::to_string(in.scope) + nl +
                                 "SET @Key = " + (in.keyMaterial ? "1" : "0") + nl +
                                 "SET @BDate = " + in.bDate + nl + "SET @EDate = " + in.eDate;
    return BatchText(Text())
        .Slot("criteria", criteria)
        .Slot("tiedFrom", in.tiedFrom)
        .Slot("tiedWhere", in.tiedWhere)
        .Slot("freeFrom", in.freeFrom)
        .Slot("freeWhere", in.freeWhere)
        .Slot("itemWhere", in.itemWhere)
        .Fill();
}
