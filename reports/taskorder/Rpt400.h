#pragma once
// The material-issue variance report ("领料差异分析表"): per task order (or subcontract order
// line in the subcontracting module) and material, the standard input, the quantities due
// and issued, their differences and rates. Criteria come from frmFilter400 or the host's
// `Filter`; the rows from the middle tier's GetICMODataDiff or GetWWOrderDataDiff.
//
// The report's right (object 77, 15 in the module "jh") is checked when `ExtFirter` is put
// and again before every request, so that no path (ShowFilter, Filter, Refresh, Getdata)
// returns data to a user who lacks it.
#include "reports/frame/ReportObject.h"

class Rpt400 : public ReportObject {
public:
    Rpt400();

    bool CheckAccess(int32_t lAccess);
    // Fills random criteria; on failure the localised description is appended to strReturn.
    void test_firter(double Bdate, double EDate, std::string& strReturn);
    // Runs the query on the current criteria without dialog or progress window; the outcome
    // goes into the criteria ("OK", "Error").
    void Getdata();

    bool PlusScrap() const { return m_bPlusScrap; }

    // The right asked when `ExtFirter` is put and before every request.
    static constexpr int32_t kReportRight = 0x100000;
    // The rights object of the module: 15 for "jh" (case and all), 77 otherwise.
    static int32_t RightObjectFor(const std::string& subId);

protected:
    void InitProperty(int32_t reportId) override;
    void BeforeTitle() override;
    void BuildTitle() override;
    void BuildRequest() override;
    std::shared_ptr<Recordset> RequestData() override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;

private:
    bool Subcontracting() const;
    // The user's right to the report for the host context's module.
    bool HasReportRight() const;
    std::shared_ptr<NamedValues> NewRequest(bool forHooks) const;
    void ShowFilterChecked();

    bool m_bPlusScrap = true;
    std::shared_ptr<NamedValues> m_request;
};
