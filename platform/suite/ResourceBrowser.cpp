#include "platform/suite/ResourceBrowser.h"

#include "platform/ado/Recordset.h"
#include "platform/suite/LookupRecord.h"
#include "platform/suite/RecordPicker.h"
#include "platform/suite/SuiteDatabase.h"

ResourceBrowser::ResourceBrowser() {
    DefineProperty(
        "ShowType", [this] { return Variant(m_iShowType); },
        [this](const Variant& v) { m_iShowType = v.ToInteger(); });
    DefineProperty(
        "ShowMode", [this] { return Variant(m_iShowMode); },
        [this](const Variant& v) { m_iShowMode = v.ToInteger(); });
    DefineProperty(
        "Filter", [this] { return Variant(m_sFilter); },
        [this](const Variant& v) { m_sFilter = v.ToString(); });
    DefineMethod("Show", [this](VariantArgs&) {
        Show();
        return Variant();
    });
    DefineProperty("Result", [this] { return m_result ? Variant(m_result) : Variant::Nothing(); });
}

void ResourceBrowser::Show() {
    m_result.reset();
    SuiteDatabase db(SuiteDatabase::CurrentConnection());
    // The caller's condition names the resource type FType.
    std::string sql = "SELECT FItemID, FNumber, FShortNumber, FName, FType, FDetail FROM "
                      "(SELECT r.FInterID AS FItemID, r.FNumber AS FNumber, "
                      "r.FNumber AS FShortNumber, r.FName AS FName, r.FTypeID AS FType, "
                      "1 AS FDetail, r.FDeleted AS FDeleted FROM t_Resource r) v "
                      "WHERE FDeleted = 0";
    if (!TrimText(m_sFilter).empty()) {
        sql += " AND (" + m_sFilter + ")";
    }
    sql += " ORDER BY FNumber";
    auto rows = db.Query(sql);
    auto picked =
        RecordPicker::Pick("资源", *rows, {{"FNumber", "代码"}, {"FName", "名称"}}, "", false);
    if (!picked.empty()) {
        m_result = std::make_shared<LookupRecord>(picked.front());
    }
}
