#pragma once
// Producible-product kitting statistics ("可生产产品配套统计表"): for the planned task orders
// chosen in frmFilter542, how much of each order's product the stock on hand covers when the
// stock is handed to the orders in priority order (largest quantity first). One row per order;
// the component detail of every order stays in the user's result table under the run's id,
// and GetDetailReport opens it in the kit detail report Rpt543.
//
// A run needs the user's right to view task orders, whichever way it was started. A run that
// fails keeps the previous run's recordset and result rows, so its detail still opens.
#include "reports/frame/ReportObject.h"

#include <cstdint>
#include <string>
#include <vector>

class Rpt542 : public ReportObject {
public:
    Rpt542();

    // The option properties: kept and returned, nothing reads them.
    int32_t PlusScrap = 0;
    int32_t FilterZeroRows = 0;
    std::string SelBilltype;
    int32_t UpdateToSysdate = 0;
    // 87 and 70 set the dialog's check item; read when Property is built.
    int32_t BillTranType = 0;

    // The drill-down for row `lRow` (from 0): a run Rpt543, or nullptr after a message.
    ObjectRef GetDetailReport(int32_t lRow);

    // The chosen orders (after ShowFilter) and the order condition they give.
    const std::vector<int32_t>& Orders() const { return m_orders; }
    std::string OrderCondition() const;
    // The id of the run whose rows the recordset shows ("" before the first good run).
    const std::string& RunID() const { return m_runId; }

    // The orders of a dialog's "Vect" list: each item's "FInterID", empty ones skipped, in
    // list order with duplicates. Raises for an id that is no whole number.
    static std::vector<int32_t> OrdersOf(const ItemList& vect);
    // Whether the user holds the right to view task orders (1022, 10, &H200000).
    static bool KittingRight();

protected:
    void InitProperty(int32_t reportId) override;
    std::unique_ptr<FilterDialog> CreateFilterDialog() override;
    void PrepareFilterDialog(FilterDialog& dialog) override;
    void AfterFilterAccepted() override;
    std::shared_ptr<Recordset> QueryData() override;

private:
    void AddColumns();
    std::string BomOpen() const;

    std::vector<int32_t> m_orders;
    std::string m_runId;
};
