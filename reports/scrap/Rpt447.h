#pragma once
// The production material scrap statistics ("生产物料报废统计表"): the material scrapped on
// the scrap bills of task orders or, in the subcontracting module, of subcontract orders,
// within a range of scrap dates, one row per material, optionally by workshop or processing
// unit, by order (or order line) and by scrap reason, when every reason present becomes a
// pair of quantity columns whose headers are read back from the result. Criteria come from
// frmFilter447 only; the rows from one batch (Rpt447Batch) run by the middle tier's
// GetRptSchedule.
//
// The report follows the module of its own host context, read when its dialog is shown, not
// the module another dialog of the process last stored.
#include "reports/frame/ReportObject.h"
#include "reports/scrap/Rpt447Batch.h"
#include "reports/scrap/Rpt447Clauses.h"

#include <vector>

class Fields;

class Rpt447 : public ReportObject {
public:
    Rpt447();

    // The module of the last ShowFilter ("SUBID" of the host context).
    const std::string& SubID() const { return m_sSubID; }
    void SetSubID(const std::string& subId) { m_sSubID = subId; }
    // The condition strings of the last run.
    const Rpt447Clauses& Clauses() const { return m_clauses; }
    // The grouping the criteria ask for in the report's module.
    static Rpt447Batch::Grouping GroupingOf(const NamedValues& criteria, bool subcontract,
                                            int scope);
    // The batch for the current criteria and conditions.
    std::string BuildSql() const;

    // A reason's pair of result fields: "F" + code (base unit), "F" + code + "Cu".
    struct ReasonPair {
        std::string code;
        std::string base;
        std::string common;
    };
    // The pairs between the grouping's `first` columns and FSumSort, FScrapQty and
    // FScrapQtyCu; a result of any other shape raises rather than mislabel its columns.
    static std::vector<ReasonPair> ReasonPairs(const ::Fields& fields, long first);

protected:
    void InitProperty(int32_t reportId) override;
    void BuildTitle() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
    void PrepareFilterDialog(FilterDialog& dialog) override;
    void AfterFilterAccepted() override;
    bool DoEventsBeforeRefresh() const override { return false; }
    void AfterRefresh() override { DoEvents(); }
    void BuildRequest() override;
    std::shared_ptr<Recordset> RequestData() override;
    std::shared_ptr<Recordset> AfterRequest(std::shared_ptr<Recordset> data) override;

private:
    bool Subcontract() const;
    void AddColumns();
    // One column pair per scrap reason, from the result's field names.
    void AddReasonColumns(const Recordset& rows);

    std::string m_sSubID;
    Rpt447Clauses m_clauses;
};
