#pragma once
// The material requirement summary ("物料需求汇总表"): per material and open order the need,
// the stock, what was issued and from which stock, what is still to issue and a suggested
// order quantity. The host sets the criteria through `Filter`; the rows come from the middle
// tier's PPBOMMaterialNeed and are copied into a recordset of fixed field types.
#include "reports/frame/ReportObject.h"

class Rpt404 : public ReportObject {
public:
    Rpt404();

    // The rights component's answer for this report (object 122).
    bool CheckAccess(int32_t lAccess);

    // The fields of the report's recordset, in order, with their data access type codes.
    struct FieldDef {
        const char* name;
        FieldType type;
        long definedSize;
    };
    static const std::vector<FieldDef>& Fields();

protected:
    void InitProperty(int32_t reportId) override;
    void BuildRequest() override;
    std::shared_ptr<Recordset> RequestData() override;
    std::shared_ptr<Recordset> AfterRequest(std::shared_ptr<Recordset> data) override;

private:
    void AddColumns();
    std::shared_ptr<Recordset> m_copy; // the report's own recordset of the run
};
