#include "reports/materialplan/Rpt409.h"

#include "core/MMTS.h"
#include "core/MParse.h"
#include "core/MRpt.h"
#include "platform/automation/Automation.h"
#include "platform/automation/ItemList.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Property.h"
#include "reports/frame/TitleLine.h"
#include "reports/materialplan/Rpt409Batch.h"
#include "reports/materialplan/frmFirter409.h"

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;

bool IsSubc(const std::string& module) {
    return UpperAscii(module) == "SUBC";
}

std::string TextOf(const NamedValues& filter, const char* key) {
    const Variant value = filter.GetValue(key);
    return value.IsEmpty() || value.IsNull() ? std::string() : value.ToString();
}

// A list choice of the criteria as a number (a missing one as 0).
double ChoiceOf(const NamedValues& filter, const char* key) {
    const Variant value = filter.GetValue(key);
    return value.IsEmpty() ? 0 : value.ToDouble();
}

} // namespace

Rpt409::Rpt409() : ReportObject("Rpt409", FrameVariant::StoredRecordset) {
    DefineFrameMembers({"RptID", "ExtFirter", "Title", "Property", "Result", "Header", "rs"});
    DefineMethod("GetDetailReport", [](VariantArgs& args) {
        RequireArgs(args, 1);
        return Variant::Nothing();
    });
    DefineFrameMembers({"ShowFilter", "Refresh", "GetReportData"});
    DefineMethod("GetRsBySql", [this](VariantArgs& args) {
        RequireArgs(args, 2);
        std::shared_ptr<Recordset> rows;
        const bool ok = GetRsBySql(args[0].ToString(), rows);
        args[1] = rows ? Variant(ObjectRef(rows)) : Variant::Nothing();
        return Variant(ok);
    });
    DefineMethod("GetBomOpen", [this](VariantArgs& args) {
        RequireArgs(args, 3);
        return Variant(GetBomOpen());
    });
    InitializeFrame("166");
}

void Rpt409::InitProperty(int32_t) {
    m_Property = Property::Create(LocalizeText("在制品存量统计表"), 1);
    Property::SetMerge(*m_Property, 4, 13);
}

std::unique_ptr<FilterDialog> Rpt409::CreateFilterDialog() {
    return std::make_unique<frmFirter409>();
}

void Rpt409::PrepareFilterDialog(FilterDialog& dialog) {
    ParsePropsString(GetPropsString());
    m_sSubID = UpperAscii(TrimText(GetParsedValue("SUBID")));
    dialog.SetSubID(m_sSubID);
    if (auto* form = dynamic_cast<frmFirter409*>(&dialog)) {
        form->SetStatusValue(1);
        form->SetNeedGroup(false);
    }
}

void Rpt409::BuildTitle() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    const NamedValues& f = *m_Filter;
    m_Title = std::make_shared<ItemList>();
    auto line = [this](const std::string& label, const std::string& value, int16_t index) {
        m_Title->Add(TitleLine::Create(LocalizeText(label) + value, index));
    };
    auto range = [&f](const char* begin, const char* end, const std::string& all) {
        return TitleLine::RangeText(TextOf(f, begin), TextOf(f, end), LocalizeText(all));
    };
    const bool subc = IsSubc(g_sSubID);
    const double mode = ChoiceOf(f, "CheckMode");
    const double state = ChoiceOf(f, "CheckState");

    line("制单起始日期：", TextOf(f, "BDate"), 0);
    line("截止日期：", TextOf(f, "EDate"), 1);
    line("物料代码范围：", range("BItemNumber", "EItemNumber", "所有物料"), 2);
    line("产品代码范围：", range("BPItemNumber", "EPItemNumber", "所有产品"), 3);
    line("在制品范围：",
         LocalizeText(mode == 1   ? "内部在制品"
                      : mode == 2 ? "外部在制品"
                                  : "所有在制品"),
         4);

    const char* stateLabel = subc ? "委外订单状态：" : "任务单状态：";
    if (state == 0) {
        line(stateLabel, LocalizeText(subc ? "全部委外订单" : "全部任务单"), 6);
    } else if (state == 1) {
        line(stateLabel, LocalizeText(subc ? "审核" : "下达"), 6);
    } else if (state == 2) {
        line(stateLabel, LocalizeText(subc ? "行业务关闭" : "结案"), 6);
    } else {
        m_Title->Add(TitleLine::CreateIndexOnly(6));
    }

    if (subc) {
        line("挂起标志：", LocalizeText("无"), 7);
    } else {
        const double suspend = ChoiceOf(f, "SuspendState");
        if (suspend == 0 || suspend == 1 || suspend == 2) {
            line("挂起标志：",
                 LocalizeText(suspend == 0   ? "全部"
                              : suspend == 1 ? "挂起"
                                             : "未挂起"),
                 7);
        } else {
            m_Title->Add(TitleLine::CreateIndexOnly(7));
        }
    }

    line(subc ? "委外订单范围：" : "生产任务单范围：",
         range("BCustNumber", "ECustNumber", subc ? "所有委外订单" : "所有生产任务单"), 5);
    if (mode == 2) {
        line("加工单位范围：", range("BSuplyNumber", "ESuplyNumber", "所有加工单位"), 8);
    } else {
        line("车间范围：", range("BDeptNumber", "EDeptNumber", "所有车间"), 8);
    }
    if (mode != 1 && mode != 2) {
        line("加工单位范围：", range("BSuplyNumber", "ESuplyNumber", "所有加工单位"), 9);
    }

    const double sum = ChoiceOf(f, "cobSum");
    const bool subcGroup = IsSubc(m_sSubID);
    if (sum == 0) {
        m_Title->Add(TitleLine::Create(
            LocalizeText(subcGroup ? "汇总依据：加工单位+委外订单" : "汇总依据：生产车间+任务单"),
            10));
    } else if (sum == 1) {
        m_Title->Add(TitleLine::Create(
            LocalizeText(subcGroup ? "汇总依据：加工单位" : "汇总依据：生产车间"), 10));
    } else if (subcGroup) {
        m_Title->Add(TitleLine::Create(LocalizeText("汇总依据：加工单位+委外订单+订单行号"), 10));
    } else {
        m_Title->Add(TitleLine::CreateIndexOnly(10));
    }
}

void Rpt409::BuildRequest() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    m_clauses = Rpt409Clauses::Build(*m_Filter, GetParsedValue("SUBID"), g_sSubID, g_bLongNumber);
    AddColumns();
}

void Rpt409::AddColumns() {
    const NamedValues& f = *m_Filter;
    const bool subc = IsSubc(g_sSubID);
    const bool doubleUnit = g_lDoubleUnit == 1;
    const double mode = ChoiceOf(f, "CheckMode");
    const double sum = ChoiceOf(f, "cobSum");

    if (mode == 0) {
        AddColumn("车间/加工单位$", "", T, "FDeptName");
    } else if (mode == 1) {
        AddColumn("车间$", "", T, "FDeptName");
    } else if (mode == 2) {
        AddColumn("加工单位$", "", T, "FDeptName");
    }
    if (sum == 0 || sum == 2) {
        AddColumn(subc ? "委外订单号$" : "任务单号$", "", T, "FICMOBillNo");
        if (sum == 2 && subc) {
            AddColumn("订单行号$", "", T, "FOrderEntryID");
        }
        AddColumn("产品代码$", "", T, g_bLongNumber ? "FNumber" : "FShortNumber");
        AddColumn("产品名称$", "", T, "FName");
        AddColumn("产品规格型号$", "", T, "FModel");
        AddColumn("产品基本计量单位$", "", T, "FUnitName");
        if (doubleUnit) {
            AddColumn("产品常用计量单位$", "", T, "FUnitNameCu");
            AddColumn("产品计划数量+|", "计划数量(基本)", Q, "FPlanQty");
            AddColumn("", "计划数量(常用)", Q, "FPlanQtyCu");
            AddColumn("产品入库数量+|", "入库数量(基本)", Q, "FProInQty");
            AddColumn("", "入库数量(常用)", Q, "FProInQtyCu");
            AddColumn("产品剩余数量+|", "剩余数量(基本)", Q, "FLeaveQty");
            AddColumn("", "剩余数量(常用)", Q, "FLeaveQtyCu");
        } else {
            AddColumn("产品计划数量(基本)$", "", Q, "FPlanQty");
            AddColumn("产品入库数量(基本)$", "", Q, "FProInQty");
            AddColumn("产品剩余数量(基本)$", "", Q, "FLeaveQty");
        }
        AddColumn("投料单号$", "", T, "FBillNo");
    }
    AddColumn("物料代码$", "", T, g_bLongNumber ? "FChildNumber" : "FChildShortNumber");
    AddColumn("物料名称$", "", T, "FChildName");
    AddColumn("物料规格型号$", "", T, "FChildModel");
    AddColumn("物料基本计量单位$", "", T, "FChildUnitName");
    AddColumn("物料数量(基本)+|+|+|", "计划投料数量", Q, "FChildNeedQty");
    AddColumn("", "已领数量", Q, "FChildOutQty");
    AddColumn("", "报废数量", Q, "FChildDiscardQty");
    AddColumn("", "在制品数量", Q, "FChildWIPQty");
    if (doubleUnit) {
        AddColumn("物料常用计量单位$", "", T, "FChildUnitNameCu");
        AddColumn("物料数量(常用)+|+|+|", "计划投料数量", Q, "FChildNeedQtyCu");
        AddColumn("", "已领数量", Q, "FChildOutQtyCu");
        AddColumn("", "报废数量", Q, "FChildDiscardQtyCu");
        AddColumn("", "在制品数量", Q, "FChildWIPQtyCu");
    }
}

std::string Rpt409::BuildSql() const {
    Rpt409Batch::Inputs inputs;
    inputs.deptWhere = m_clauses.m_sDeptWhere;
    inputs.unitWhere = m_clauses.m_sUnitWhere;
    inputs.itemWhere = m_clauses.m_sItemWhere;
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    inputs.cobSum = m_Filter->Value("cobSum");
    return Rpt409Batch(std::move(inputs)).BuildSql(g_sSubID);
}

std::shared_ptr<Recordset> Rpt409::RequestData() {
    std::shared_ptr<Recordset> rows = CallMiddleTier("GetRptSchedule", {Variant(BuildSql())});
    // A batch that returns no rowset is a failed run, not an empty report.
    if (!rows) {
        RaiseError(ErrorNumber::ObjectRequired, "The work-in-process batch returned no rows.");
    }
    return rows;
}

bool Rpt409::GetRsBySql(const std::string& strSql, std::shared_ptr<Recordset>& dbrs) {
    try {
        ObjectRef server = CreateObject("NorvListServer.clsListServer");
        VariantArgs args{Variant(GetPropsString()), Variant(strSql), Variant(true)};
        dbrs = server->Invoke("Users_GetDataFreely", CallKind::Method, args).As<Recordset>();
        return true;
    } catch (const AutomationError& error) {
        ShowInfoBox(LocalizeText("数据访问错误：") + "\r\n" + LocalizeText(error.Description()));
    } catch (const std::exception& error) {
        ShowInfoBox(LocalizeText("数据访问错误：") + "\r\n" + LocalizeText(error.what()));
    }
    dbrs = nullptr;
    return false;
}

std::string Rpt409::GetBomOpen() {
    auto options = std::make_shared<NamedValues>();
    options->SetValue("Level", int16_t{0});
    options->SetValue("ExpandtoLast", true);
    options->SetValue("PlusScrap", true);
    options->SetValue("CsdAllBomChild", true);
    ObjectRef functions = CreateObject("NorvMMrpfuns.Mrpfuns");
    VariantArgs args{Variant(GetPropsString()), Variant("#test"), Variant(std::string()),
                     Variant(ObjectRef(options))};
    functions->Invoke("GetBomOpen", CallKind::Method, args);
    return {};
}
