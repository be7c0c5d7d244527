#include "platform/suite/BillLookUp.h"

#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/DataSrv.h"
#include "platform/suite/RecordPicker.h"
#include "platform/suite/SuiteDatabase.h"

BillLookUp::BillLookUp() {
    DefineProperty(
        "ClassTypeID", [this] { return Variant(m_lClassTypeID); },
        [this](const Variant& v) { m_lClassTypeID = v.ToLong(); });
    DefineProperty(
        "CanSelectMultiRows", [this] { return Variant(m_bMultiRows); },
        [this](const Variant& v) { m_bMultiRows = v.ToBoolean(); });
    auto setSrv = [this](const Variant& v) { m_dataSrv = v.ToObject(); };
    DefineProperty(
        "DataSrv", [this] { return Variant(m_dataSrv); }, setSrv, setSrv);
    DefineMethod("Lookup", [this](VariantArgs&) { return Variant(Lookup()); });
    DefineProperty("vectReturn",
                   [this] { return m_picked ? Variant(m_picked) : Variant::Nothing(); });
}

bool BillLookUp::Lookup() {
    m_picked.reset();
    if (m_lClassTypeID != 1007105) {
        RaiseError(ErrorNumber::InvalidProcedureCall);
    }
    std::string link;
    if (auto srv = std::dynamic_pointer_cast<DataSrv>(m_dataSrv)) {
        link = srv->LinkFilter();
    }
    // The data service's condition is the calling dialog's SQL on ICSubContract.
    std::string sql =
        "SELECT ICSubContract.FInterID AS FInterID, ICSubContract.FBillNo AS FBillNo, "
        "ICSubContract.FDate AS FDate, s.FName AS FSupplier, ICSubContract.FStatus AS FStatus "
        "FROM ICSubContract LEFT JOIN t_Supplier s ON s.FItemID = ICSubContract.FSupplyID";
    if (!TrimText(link).empty()) {
        sql += " WHERE " + link;
    }
    sql += " ORDER BY ICSubContract.FBillNo";
    auto rows = SuiteDatabase::RunBatch(SuiteDatabase::CurrentConnection(), sql);
    auto picked = RecordPicker::Pick("委外加工订单", *rows,
                                     {{"FBillNo", "单据编号"},
                                      {"FDate", "日期"},
                                      {"FSupplier", "加工单位"},
                                      {"FStatus", "状态"}},
                                     "", m_bMultiRows);
    if (picked.empty()) {
        return false;
    }
    m_picked = std::make_shared<ItemList>();
    for (auto& row : picked) {
        m_picked->Add(Variant(row));
    }
    return true;
}
