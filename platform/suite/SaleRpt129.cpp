#include "platform/suite/SaleRpt129.h"

#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/CriteriaLiterals.h"
#include "platform/suite/DataConnection.h"
#include "platform/suite/ShareProps.h"

#include <cmath>
#include <exception>

namespace {

using namespace CriteriaLiterals;

const char* const kSource = "NorvSaleRpt.Rpt129";

// "CheckState" as the order states it selects (a condition on o.FStatus).
std::string StateCondition(const NamedValues& criteria) {
    const Variant value = criteria.GetValue("CheckState");
    std::string text;
    if (!value.IsEmpty() && !value.IsNull() && !value.IsObject()) {
        text = TrimText(value.ToString());
    }
    if (text.empty() || text == "0") {
        return {};
    }
    if (text == "1") {
        return " AND o.FStatus=0";
    }
    if (text == "2") {
        return " AND o.FStatus=1";
    }
    if (text == "3") {
        return " AND o.FStatus IN (1,2)";
    }
    if (text == "4") {
        return " AND o.FStatus=3";
    }
    RaiseError(ErrorNumber::TypeMismatch, "\"CheckState\" is not a state from 0 to 4: " + text);
}

std::string Range(const std::string& column, const std::string& begin, const std::string& end) {
    std::string where;
    if (!begin.empty()) {
        where += " AND " + column + ">=" + Quoted(begin);
    }
    if (!end.empty()) {
        where += " AND " + column + "<=" + Quoted(end);
    }
    return where;
}

std::string RangeCaption(const NamedValues& criteria, const std::string& begin,
                         const std::string& end, const std::string& all) {
    const std::string b = TrimmedText(criteria, begin), e = TrimmedText(criteria, end);
    return b.empty() && e.empty() ? all : b + " -- " + e;
}

bool LongCodesForContext(DataConnection& db) {
    auto rs = db.Execute("SELECT FValue FROM t_SystemProfile WHERE FCategory='IC' AND "
                         "FKey='UseShortNumber'");
    if (!rs || rs->RecordCount() == 0) {
        return true;
    }
    rs->MoveFirst();
    const Variant value = rs->Value(size_t(0));
    return value.IsNull() || TrimText(value.ToString()) != "1";
}

} // namespace

SaleRpt129::SaleRpt129() {
    m_Result = std::make_shared<NamedValues>();
    m_Result->SetValue("OK", false);
    m_Result->SetValue("Error", "");
    m_Property = std::make_shared<NamedValues>();
    m_Property->SetValue("Name", "销售订单明细表");

    auto putFilter = [this](const Variant& value) {
        auto criteria = value.As<NamedValues>();
        if (!criteria && !value.IsNothing()) {
            RaiseError(ErrorNumber::TypeMismatch);
        }
        m_Filter = std::move(criteria);
    };
    DefineProperty(
        "Filter", [this] { return m_Filter ? Variant(m_Filter) : Variant::Nothing(); }, putFilter,
        putFilter);
    DefineProperty("Title", [this] { return m_Title ? Variant(m_Title) : Variant::Nothing(); });
    DefineProperty("Property", [this] { return Variant(m_Property); });
    DefineProperty("Result", [this] { return Variant(m_Result); });
    DefineProperty("Header", [this] { return m_Header ? Variant(m_Header) : Variant::Nothing(); });
    DefineProperty("rs", [this] { return m_rs ? Variant(m_rs) : Variant::Nothing(); });
    DefineMethod("GetReportData", [this](VariantArgs&) {
        GetReportData();
        return Variant();
    });
}

std::string SaleRpt129::BuildBatch(const NamedValues& criteria, bool longCodes) {
    const std::string code = longCodes ? "FNumber" : "FShortNumber";
    std::string where = " WHERE o.FCancellation=0";
    const std::string bDate = DateLiteral(criteria, "BDate");
    const std::string eDate = DateLiteral(criteria, "EDate");
    if (!bDate.empty()) {
        where += " AND DateDiff(DAY,o.FDate," + bDate + ")<=0";
    }
    if (!eDate.empty()) {
        where += " AND DateDiff(DAY,o.FDate," + eDate + ")>=0";
    }
    where += Range("i." + code, TrimmedText(criteria, "BItemNumber"),
                   TrimmedText(criteria, "EItemNumber"));
    where += Range("c." + code, TrimmedText(criteria, "BCustNumber"),
                   TrimmedText(criteria, "ECustNumber"));
    where += StateCondition(criteria);
    return "SELECT o.FBillNo,convert(varchar(10),o.FDate,23) AS FDate,e.FEntryID,\r\n"
           " c.FNumber AS FCustNumber,c.FShortNumber AS FCustShortNumber,c.FName AS FCustName,\r\n"
           " i.FNumber,i.FShortNumber,i.FName,i.FModel,u.FName AS FUnitName,\r\n"
           " e.FQty,e.FAuxQty,e.FPrice,e.FAmount,convert(varchar(10),e.FDate,23) AS "
           "FDeliveryDate,\r\n"
           " e.FStockQty,e.FQty-e.FStockQty AS FLeftQty,\r\n"
           " CASE o.FStatus WHEN 0 THEN N'未审核' WHEN 3 THEN N'关闭' ELSE N'已审核' END AS "
           "FStatusName\r\n"
           " FROM SEOrder o\r\n"
           " INNER JOIN SEOrderEntry e ON e.FInterID=o.FInterID\r\n"
           " INNER JOIN t_ICItem i ON i.FItemID=e.FItemID\r\n"
           " LEFT JOIN t_Organization c ON c.FItemID=o.FCustID\r\n"
           " LEFT JOIN t_MeasureUnit u ON u.FMeasureUnitID=e.FUnitID\r\n" +
           where + "\r\n ORDER BY o.FDate,o.FBillNo,e.FEntryID\r\n";
}

void SaleRpt129::BuildHeader() {
    m_Header = std::make_shared<ItemList>();
    struct Column {
        const char* caption;
        const char* type;
        const char* field;
    };
    const Column columns[] = {
        {"单据编号$", "1", "FBillNo"},
        {"日期$", "1", "FDate"},
        {"购货单位$", "1", "FCustName"},
        {"产品代码$", "1", "FNumber"},
        {"产品名称$", "1", "FName"},
        {"规格型号$", "1", "FModel"},
        {"单位$", "1", "FUnitName"},
        {"数量$", "2", "FQty"},
        {"单价$", "2", "FPrice"},
        {"金额$", "2", "FAmount"},
        {"交货日期$", "1", "FDeliveryDate"},
        {"出库数量$", "2", "FStockQty"},
        {"未出库数量$", "2", "FLeftQty"},
        {"状态$", "1", "FStatusName"},
    };
    for (const Column& c : columns) {
        auto column = std::make_shared<NamedValues>();
        column->SetValue("FColCaption", c.caption);
        column->SetValue("FHeadSecond", "");
        column->SetValue("FColType", c.type);
        column->SetValue("FColName", c.field);
        column->SetValue("FVisible", int32_t(1));
        m_Header->Add(Variant(column));
    }
}

void SaleRpt129::BuildTitle(const NamedValues& criteria) {
    m_Title = std::make_shared<ItemList>();
    const std::string lines[] = {
        "日期范围：" + RangeCaption(criteria, "BDate", "EDate", "所有日期"),
        "产品范围：" + RangeCaption(criteria, "BItemNumber", "EItemNumber", "所有产品"),
        "购货单位范围：" + RangeCaption(criteria, "BCustNumber", "ECustNumber", "所有购货单位"),
    };
    int32_t index = 0;
    for (const std::string& caption : lines) {
        auto line = std::make_shared<NamedValues>();
        line->SetValue("FCaption", caption);
        line->SetValue("FIndex", index++);
        m_Title->Add(Variant(line));
    }
}

void SaleRpt129::GetReportData() {
    m_rs.reset();
    m_Result->SetValue("OK", false);
    m_Result->SetValue("Error", "");
    if (!m_Filter) {
        m_Result->SetValue("Error", "过滤条件有误，请重新过滤！");
        return;
    }
    try {
        BuildTitle(*m_Filter);
        BuildHeader();
        auto db = DataConnection::OpenForContext(Variant(ShareProps::CurrentPropsString()));
        m_rs = db->Execute(BuildBatch(*m_Filter, LongCodesForContext(*db)));
        m_Result->SetValue("OK", true);
    } catch (const AutomationError& e) {
        m_rs.reset();
        m_Result->SetValue("Error", e.Description());
    } catch (const std::exception& e) {
        m_rs.reset();
        m_Result->SetValue("Error", std::string(e.what()));
    }
}

void RegisterSaleReportClasses() {
    auto factory = [] { return std::make_shared<SaleRpt129>(); };
    ClassRegistry::Instance().Register("NorvSaleRpt.Rpt129", factory);
    ClassRegistry::Instance().Register("QPA_NorvSaleRpt.Rpt129", factory);
}
