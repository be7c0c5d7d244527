#include "platform/suite/GLView.h"

#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/LookupRecord.h"
#include "platform/suite/LookupResult.h"
#include "platform/suite/RecordPicker.h"
#include "platform/suite/SuiteDatabase.h"

namespace {

struct ClassInfo {
    const char* title;
    const char* table; // the class's own table (extra conditions name its columns)
};

ClassInfo InfoOf(int32_t classID) {
    switch (classID) {
    case 1:
        return {"客户", "t_Organization"};
    case 2:
        return {"部门", "t_Department"};
    case 3:
        return {"职员", "t_Emp"};
    case 4:
        return {"物料", "t_ICItem"};
    case 5:
        return {"仓库", "t_Stock"};
    case 8:
        return {"供应商", "t_Supplier"};
    default:
        return {"核算项目", nullptr};
    }
}

} // namespace

GLView::GLView() {
    DefineMethod("ItemLookUp", [this](VariantArgs& a) {
        RequireArgs(a, 2);
        auto options = ArgAt(a, 3).As<NamedValues>();
        const Variant& extra = ArgAt(a, 2);
        return Variant(ItemLookUp(a[0].ToLong(), a[1].ToString(),
                                  extra.IsEmpty() || extra.IsNull() ? "" : extra.ToString(),
                                  options));
    });
    DefineMethod("UnitLookup", [this](VariantArgs& a) {
        RequireArgs(a, 2);
        return Variant(UnitLookup(a[0].ToLong(), a[1].ToString()));
    });
    DefineMethod("SubMesLookup", [this](VariantArgs& a) {
        RequireArgs(a, 2);
        return Variant(SubMesLookup(a[0].ToLong(), a[1].ToString()));
    });
    DefineMethod("CurrencyLookup", [this](VariantArgs& a) {
        RequireArgs(a, 1);
        return Variant(TableLookup("币别", "t_Currency", a[0].ToString()));
    });
    DefineMethod("SettTypeLookup", [this](VariantArgs& a) {
        RequireArgs(a, 1);
        return Variant(TableLookup("结算方式", "t_Settle", a[0].ToString()));
    });
    DefineMethod("AccountLookup", [this](VariantArgs& a) {
        RequireArgs(a, 1);
        return Variant(TableLookup("科目", "t_Account", a[0].ToString()));
    });
}

std::shared_ptr<LookupResult> GLView::Show(const std::string& title, Recordset& rows,
                                           const std::string& search, bool shortNumber) {
    std::vector<RecordPicker::Column> columns;
    if (shortNumber) {
        columns = {{"FShortNumber", "代码"}, {"FName", "名称"}, {"FNumber", "长代码"}};
    } else {
        columns = {{"FNumber", "代码"}, {"FName", "名称"}};
    }
    auto picked = RecordPicker::Pick(title, rows, columns, TrimText(search), false);
    if (picked.empty()) {
        return std::make_shared<LookupResult>(nullptr);
    }
    return std::make_shared<LookupResult>(std::make_shared<LookupRecord>(picked.front()));
}

std::shared_ptr<LookupResult> GLView::ItemLookUp(int32_t classID, const std::string& search,
                                                 const std::string& extra,
                                                 const std::shared_ptr<NamedValues>& options) {
    const ClassInfo info = InfoOf(classID);
    bool shortNumber = false;
    std::string start = search;
    if (options) {
        shortNumber = options->GetValue("BeShortNumber", Variant(false)).ToBoolean();
        if (TrimText(start).empty()) {
            start = options->Text("Search");
        }
    }
    SuiteDatabase db(SuiteDatabase::CurrentConnection());
    std::string sql = "SELECT t.FItemID AS FItemID, t.FNumber AS FNumber, "
                      "COALESCE(t.FShortNumber, t.FNumber) AS FShortNumber, t.FName AS FName, "
                      "t.FDetail AS FDetail, t.FParentID AS FParentID FROM t_Item t";
    if (info.table != nullptr) {
        sql += std::string(" LEFT JOIN ") + info.table + " b ON b.FItemID = t.FItemID";
    }
    sql += " WHERE t.FItemClassID = ?1 AND t.FDeleted = 0";
    if (!TrimText(extra).empty()) {
        // The calling dialog's fixed condition on the class's table (for instance the
        // workshops among the departments).
        sql += " AND (" + extra + ")";
    }
    sql += " ORDER BY t.FNumber";
    auto rows = db.Query(sql, {Variant(classID)});
    return Show(info.title, *rows, start, shortNumber);
}

std::shared_ptr<LookupResult> GLView::UnitLookup(int32_t unitGroup, const std::string& search) {
    SuiteDatabase db(SuiteDatabase::CurrentConnection());
    auto rows = db.Query("SELECT FMeasureUnitID AS FItemID, FNumber, FNumber AS FShortNumber, "
                         "FName, 1 AS FDetail FROM t_MeasureUnit "
                         "WHERE FDeleted = 0 AND (?1 = 0 OR FUnitGroupID = ?1) ORDER BY FNumber",
                         {Variant(unitGroup)});
    return Show("计量单位", *rows, search, false);
}

std::shared_ptr<LookupResult> GLView::SubMesLookup(int32_t typeID, const std::string& search) {
    SuiteDatabase db(SuiteDatabase::CurrentConnection());
    auto rows = db.Query("SELECT FInterID AS FItemID, FID AS FNumber, FID AS FShortNumber, "
                         "FName, 1 AS FDetail FROM t_SubMessage "
                         "WHERE FTypeID = ?1 AND FDeleted = 0 ORDER BY FID",
                         {Variant(typeID)});
    return Show("辅助资料", *rows, search, false);
}

std::shared_ptr<LookupResult>
GLView::TableLookup(const std::string& title, const std::string& table, const std::string& search) {
    SuiteDatabase db(SuiteDatabase::CurrentConnection());
    std::shared_ptr<Recordset> rows;
    if (db.HasTable(table)) {
        rows = db.Query("SELECT * FROM " + table + " ORDER BY FNumber");
    } else {
        // A database without the table: an empty list.
        rows = db.Query("SELECT 0 AS FItemID, '' AS FNumber, '' AS FShortNumber, '' AS FName, "
                        "1 AS FDetail WHERE 0");
    }
    return Show(title, *rows, search, false);
}
