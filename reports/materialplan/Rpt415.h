#pragma once
// The material consumption detail report ("材料耗用明细表"): every material-plan line of the
// chosen task orders (or subcontract order lines) beside the live consumption records of its
// order, with the finished quantity taken from each record's source bill, and order, workshop
// (processing unit) and total rows. Criteria come from frmFilter415; the rows from one batch
// run by the middle tier's GetRptSchedule.
#include "reports/frame/ReportObject.h"
#include "reports/materialplan/Rpt415Clauses.h"

class Rpt415 : public ReportObject {
public:
    Rpt415();

    // A check of the bill-of-material component; its answer is not used.
    std::string GetBomOpen();
    // The host menu commands this report hides.
    static std::shared_ptr<ItemList> PackMenuInfo();

    // The module of the last ShowFilter (trimmed, upper case).
    const std::string& SubID() const { return m_sSubID; }
    // The condition strings and joins of the last run; the joins of every earlier run stay.
    const std::string& Where() const { return m_sWhere; }
    const std::string& ItemWhere() const { return m_sItemWhere; }
    int32_t JoinFlags() const { return m_iJoinFlags; }
    // The batch for the conditions, joins and module of the last run.
    std::string BuildSql() const;

    // The place of the finished quantity among the columns, from 1: the column the host merges.
    static int16_t FinishColumn(bool subcontract, bool twoUnits);

protected:
    void InitProperty(int32_t reportId) override;
    void BuildTitle() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
    void PrepareFilterDialog(FilterDialog& dialog) override;
    void BuildRequest() override;
    std::shared_ptr<Recordset> RequestData() override;

private:
    void AddHeader(const char* caption, const char* second, const char* colType,
                   const char* field, int32_t visible, const char* decimalField);
    void AddColumns();
    void SetMergeColumn();

    std::string m_sSubID;
    std::string m_sWhere;
    std::string m_sItemWhere;
    int32_t m_iJoinFlags = 0;
};
