#pragma once
// The work-in-process stock report ("在制品存量统计表"): per task order (or subcontract order
// line) and ordinary material-plan line, the planned issue, issued, scrapped and in-process
// quantities beside the product's planned, received and remaining quantities, with order,
// department and total rows, or per department and material. Criteria come from
// frmFirter409; the rows from one batch run by the middle tier's GetRptSchedule.
#include "reports/frame/ReportObject.h"
#include "reports/materialplan/Rpt409Clauses.h"

class Rpt409 : public ReportObject {
public:
    Rpt409();

    // Free SQL through the list server; false (after a message) when it fails.
    bool GetRsBySql(const std::string& strSql, std::shared_ptr<Recordset>& dbrs);
    // A check of the bill-of-material component; its answer is not used.
    std::string GetBomOpen();

    // The module of the last ShowFilter (trimmed, upper case).
    const std::string& SubID() const { return m_sSubID; }
    // The condition strings of the last run.
    const Rpt409Clauses& Clauses() const { return m_clauses; }
    // The batch for the current criteria, conditions and module (g_sSubID).
    std::string BuildSql() const;

protected:
    void InitProperty(int32_t reportId) override;
    void BuildTitle() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
    void PrepareFilterDialog(FilterDialog& dialog) override;
    void BuildRequest() override;
    std::shared_ptr<Recordset> RequestData() override;

private:
    void AddColumns();

    std::string m_sSubID;
    Rpt409Clauses m_clauses;
};
