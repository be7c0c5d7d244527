/*
 * Builds the material requirement summary object, which has no filter dialog: the host supplies
 * the criteria through Filter. BuildRequest defines the columns and opens an empty recordset with
 * the field list from Fields(). RequestData fetches the source rows from PPBOMMaterialNeed.
 * AfterRequest copies each source row into that recordset, converting every field by its position,
 * and hands the copy over as the report data. The order in Fields(), the index bounds in CopyKind
 * and the column list in AddColumns must stay in step.
 */
#include "reports/taskorder/Rpt404.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Property.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/taskorder/TaskOrderRights.h"

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;

const ReportRegistration kRpt404Registration("Rpt404", "物料需求汇总表",
                                       [] { return std::make_shared<Rpt404>(); });

// Text and Stock are copied the same way; the two names only mark separate ranges of positions.
enum class Copy { Text, Stock, Quantity, Whole };

// The bounds follow Fields() by position. Positions 0–12 (FNumber to FWorkShopName) are Text.
// Positions 13–18 (FProcQty to FQtyInvCu) are Quantity. Positions 19–21 (the three stock fields)
// are Stock. Positions 22–27 (FQtyOut to FQtyLackCu) are Quantity. Positions 28 and 29 (FSumSort,
// FQtyDecimal) are Whole. Inserting a field shifts every later kind.
Copy CopyKind(size_t index) {
    if (index < 13) {
        return Copy::Text;
    }
    if (index < 19) {
        return Copy::Quantity;
    }
    if (index < 22) {
        return Copy::Stock;
    }
    if (index < 28) {
        return Copy::Quantity;
    }
    return Copy::Whole;
}

// The number a value's text starts with; Null, an empty text or no number give 0.
double LeadingNumber(const Variant& value) {
    if (value.IsNull() || value.IsEmpty()) {
        return 0;
    }
    // A numeric variant is taken as is, and only other values go through Val on their text.
    if (value.IsNumeric()) {
        return value.ToDouble();
    }
    return Val(value.ToString());
}

} // namespace

// Only CheckAccess is added to the frame members; with no ShowFilter member, criteria come from
// the host alone.
Rpt404::Rpt404() : ReportObject("Rpt404", FrameVariant::ReturnedRecordset) {
    DefineFrameMembers({"RptID"});
    DefineMethod("CheckAccess", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        return Variant(CheckAccess(args[0].ToLong()));
    });
    DefineFrameMembers({"ExtFirter", "Filter", "Title", "Property", "Result", "Header", "rs",
                        "Refresh", "GetReportData"});
    InitializeFrame("404", Settings{true, false});
    InitProperty(404);
}

// Built once per process and shared by all instances. The position of each entry is the column
// index used by AfterRequest and CopyKind.
const std::vector<Rpt404::FieldDef>& Rpt404::Fields() {
    static const std::vector<FieldDef> fields = {
        {"FNumber", FieldType::Text, 355},
        {"FShortNumber", FieldType::Text, 355},
        {"FName", FieldType::Text, 355},
        {"FModel", FieldType::Text, 355},
        {"FUnitName", FieldType::Text, 355},
        {"FUnitNameCu", FieldType::Text, 355},
        {"FIcmoBillNo", FieldType::Text, 355},
        {"FWorkTypeName", FieldType::Text, 355},
        {"FProcName", FieldType::Text, 355},
        {"FProcModel", FieldType::Text, 355},
        {"FProcUnit", FieldType::Text, 355},
        {"FProcUnitCu", FieldType::Text, 355},
        {"FWorkShopName", FieldType::Text, 355},
        {"FProcQty", FieldType::Double, 200},
        {"FProcQtyCu", FieldType::Double, 200},
        {"FQty", FieldType::Double, 200},
        {"FQtyCu", FieldType::Double, 200},
        {"FQtyInv", FieldType::Double, 200},
        {"FQtyInvCu", FieldType::Double, 200},
        {"FStockNumber", FieldType::Text, 355},
        {"FStockShortNumber", FieldType::Text, 355},
        {"FStockName", FieldType::Text, 355},
        {"FQtyOut", FieldType::Double, 200},
        {"FQtyOutCu", FieldType::Double, 200},
        {"FQtyPro", FieldType::Double, 200},
        {"FQtyProCu", FieldType::Double, 200},
        {"FQtyLack", FieldType::Double, 200},
        {"FQtyLackCu", FieldType::Double, 200},
        {"FSumSort", FieldType::Integer, 0},
        {"FQtyDecimal", FieldType::Integer, 0},
    };
    return fields;
}

bool Rpt404::CheckAccess(int32_t lAccess) {
    return AccessCheck(122, lAccess);
}

void Rpt404::InitProperty(int32_t) {
    m_Property = std::make_shared<NamedValues>();
    // The host is offered the iFilter tool, and RptProperty is 15 here where the other reports use
    // 1.
    Property::SetTools(*m_Property, {{"iFilter", true}});
    m_Property->SetValue("Name", LocalizeText("物料需求汇总表"));
    m_Property->SetValue("RptProperty", int16_t{15});
}

void Rpt404::AddColumns() {
    // Two units in either two-unit mode; the product quantity is split only in mode 1 proper.
    const bool two = g_lDoubleUnit != 0;
    AddSingle("物料代码", T, g_bLongNumber ? "FNumber" : "FShortNumber");
    AddSingle("物料名称", T, "FName");
    AddSingle("规格型号", T, "FModel");
    AddPair({"单位", "基本计量单位", "常用计量单位", "FUnitName", "FUnitNameCu", "单位"}, two, T);
    AddSingle("生产任务单/委外订单号", T, "FIcmoBillNo");
    AddSingle("生产类型", T, "FWorkTypeName");
    AddSingle("产品名称", T, "FProcName");
    AddSingle("规格型号", T, "FProcModel");
    AddPair({"产品单位", "基本计量单位", "常用计量单位", "FProcUnit", "FProcUnitCu", "产品单位"},
            two, T);
    AddSingle("生产车间/供应商", T, "FWorkShopName");
    AddPair({"产品生产数量", "生产数量(基本)", "生产数量(常用)", "FProcQty", "FProcQtyCu",
             "产品基本生产数量"},
            TwoUnits(), Q);
    AddPair({"需求数量", "需求数量(基本)", "需求数量(常用)", "FQty", "FQtyCu", "需求数量"}, two, Q);
    AddPair({"当前库存", "当前库存(基本)", "当前库存(常用)", "FQtyInv", "FQtyInvCu", "当前库存"},
            two, Q);
    // The issued group always starts with the stock code and name, then has one issued-quantity
    // column, or a base and a common one in two-unit mode.
    std::vector<SubColumn> issued = {
        {"仓库代码", T, g_bLongNumber ? "FStockNumber" : "FStockShortNumber"},
        {"仓库名称", T, "FStockName"}};
    if (two) {
        issued.push_back({"已领料数量(基本)", Q, "FQtyOut"});
        issued.push_back({"已领料数量(常用)", Q, "FQtyOutCu"});
    } else {
        issued.push_back({"已领料数量", Q, "FQtyOut"});
    }
    AddGroup("已发料", issued);
    AddPair({"未发量", "未发数量(基本)", "未发数量(常用)", "FQtyPro", "FQtyProCu", "未发量"}, two,
            Q);
    AddPair({"建议订单量", "建议订单量(基本)", "建议订单量(常用)", "FQtyLack", "FQtyLackCu",
             "建议订单量"},
            two, Q);
}

void Rpt404::BuildRequest() {
    // A fresh recordset on every run, so rows from an earlier run never carry over.
    m_copy = std::make_shared<Recordset>();
    AddColumns();
    for (const FieldDef& field : Fields()) {
        m_copy->Fields().Append(field.name, field.type, field.definedSize);
    }
    m_copy->Open();
}

std::shared_ptr<Recordset> Rpt404::RequestData() {
    ObjectRef criteria = m_Filter;
    std::shared_ptr<Recordset> source = MiddleTier::NamedQuery("PPBOMMaterialNeed", criteria);
    // The argument is passed by reference. If the middle tier returns something other than a
    // NamedValues, m_Filter becomes empty.
    m_Filter = std::dynamic_pointer_cast<NamedValues>(criteria);
    if (!source) {
        RaiseError(ErrorNumber::ObjectRequired);
    }
    return source;
}

std::shared_ptr<Recordset> Rpt404::AfterRequest(std::shared_ptr<Recordset> source) {
    const std::vector<FieldDef>& fields = Fields();
    std::vector<size_t> from;
    // Every name is resolved before any row is copied, so a field missing from the source fails
    // the run with nothing added to m_copy.
    for (const FieldDef& field : fields) {
        const long index = source->Fields().IndexOf(field.name);
        if (index < 0) {
            RaiseError(ErrorNumber::ItemNotFound,
                       "Item cannot be found in the collection corresponding to the requested "
                       "name or ordinal.");
        }
        from.push_back(static_cast<size_t>(index));
    }
    while (!source->IsEOF()) {
        m_copy->AddNew();
        for (size_t i = 0; i < fields.size(); ++i) {
            // from[i] maps the copy's column i back to the source's column of the same name, so
            // the source may order its fields freely.
            const Variant value = source->Value(from[i]);
            switch (CopyKind(i)) {
            case Copy::Text:
            case Copy::Stock:
                // Null and Empty become empty text, so the copy's text fields never hold Null.
                m_copy->SetValue(i, Variant(value.IsNull() || value.IsEmpty() ? std::string()
                                                                              : value.ToString()));
                break;
            case Copy::Quantity:
                m_copy->SetValue(i, Variant(LeadingNumber(value)));
                break;
            case Copy::Whole:
                // The leading number goes through a Variant to reach ToLong, so FSumSort and
                // FQtyDecimal are stored as integers.
                m_copy->SetValue(i, Variant(Variant(LeadingNumber(value)).ToLong()));
                break;
            }
        }
        m_copy->Update();
        source->MoveNext();
    }
    // m_copy is emptied here, so each run needs BuildRequest again before AfterRequest.
    std::shared_ptr<Recordset> copy = std::move(m_copy);
    return copy;
}
