#include "reports/materialplan/Rpt409.h"

#include "core/MMTS.h"
#include "core/MParse.h"
#include "core/MRpt.h"
#include "platform/automation/Automation.h"
#include "platform/automation/ItemList.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Module.h"
#include "reports/frame/Property.h"
#include "reports/frame/ReportRegistration.h"
#include "reports/frame/TitleBuilder.h"
#include "reports/materialplan/Rpt409Batch.h"
#include "reports/materialplan/WipReportKit.h"
#include "reports/materialplan/frmFirter409.h"

namespace {

constexpr const char* T = ColumnDescriptor::TypeText;
constexpr const char* Q = ColumnDescriptor::TypeQuantity;

const ReportRegistration kRpt409Registration("Rpt409", "在制品存量统计表",
                                       [] { return std::make_shared<Rpt409>(); });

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
    m_sSubID = WipReportKit::PrepareFilterDialog(dialog);
}

void Rpt409::BuildTitle() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    TitleBuilder title(*m_Filter);
    const bool subc = Module(g_sSubID).IsSubcontract();
    const double mode = title.Choice("CheckMode");
    const double state = title.Choice("CheckState");

    WipReportKit::AddLeadingTitleLines(title);

    const char* stateLabel = subc ? "委外订单状态：" : "任务单状态：";
    if (state == 0) {
        title.Line(stateLabel, LocalizeText(subc ? "全部委外订单" : "全部任务单"), 6);
    } else if (state == 1) {
        title.Line(stateLabel, LocalizeText(subc ? "审核" : "下达"), 6);
    } else if (state == 2) {
        title.Line(stateLabel, LocalizeText(subc ? "行业务关闭" : "结案"), 6);
    } else {
        title.IndexOnly(6);
    }

    if (subc) {
        title.Line("挂起标志：", LocalizeText("无"), 7);
    } else {
        const double suspend = title.Choice("SuspendState");
        if (suspend == 0 || suspend == 1 || suspend == 2) {
            title.Line("挂起标志：",
                       LocalizeText(suspend == 0   ? "全部"
                                    : suspend == 1 ? "挂起"
                                                   : "未挂起"),
                       7);
        } else {
            title.IndexOnly(7);
        }
    }

    title.Range(subc ? "委外订单范围：" : "生产任务单范围：", "BCustNumber", "ECustNumber",
                subc ? "所有委外订单" : "所有生产任务单", 5);
    if (mode == 2) {
        title.Range("加工单位范围：", "BSuplyNumber", "ESuplyNumber", "所有加工单位", 8);
    } else {
        title.Range("车间范围：", "BDeptNumber", "EDeptNumber", "所有车间", 8);
    }
    if (mode != 1 && mode != 2) {
        title.Range("加工单位范围：", "BSuplyNumber", "ESuplyNumber", "所有加工单位", 9);
    }

    const double sum = title.Choice("cobSum");
    const bool subcGroup = Module(m_sSubID).IsSubcontract();
    if (sum == 0) {
        title.Caption(
            LocalizeText(subcGroup ? "汇总依据：加工单位+委外订单" : "汇总依据：生产车间+任务单"),
            10);
    } else if (sum == 1) {
        title.Caption(LocalizeText(subcGroup ? "汇总依据：加工单位" : "汇总依据：生产车间"), 10);
    } else if (subcGroup) {
        title.Caption(LocalizeText("汇总依据：加工单位+委外订单+订单行号"), 10);
    } else {
        title.IndexOnly(10);
    }
    m_Title = title.Lines();
}

void Rpt409::BuildRequest() {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    m_clauses = Rpt409Clauses::Build(*m_Filter, GetParsedValue("SUBID"), g_sSubID, g_bLongNumber);
    AddColumns();
}

void Rpt409::AddColumns() {
    const TitleBuilder criteria(*m_Filter);
    const bool subc = Module(g_sSubID).IsSubcontract();
    const bool two = TwoUnits();
    const double mode = criteria.Choice("CheckMode");
    const double sum = criteria.Choice("cobSum");

    if (mode == 0) {
        AddSingle("车间/加工单位", T, "FDeptName");
    } else if (mode == 1) {
        AddSingle("车间", T, "FDeptName");
    } else if (mode == 2) {
        AddSingle("加工单位", T, "FDeptName");
    }
    if (sum == 0 || sum == 2) {
        AddSingle(subc ? "委外订单号" : "任务单号", T, "FICMOBillNo");
        if (sum == 2 && subc) {
            AddSingle("订单行号", T, "FOrderEntryID");
        }
        AddSingle("产品代码", T, g_bLongNumber ? "FNumber" : "FShortNumber");
        AddSingle("产品名称", T, "FName");
        AddSingle("产品规格型号", T, "FModel");
        AddSingle("产品基本计量单位", T, "FUnitName");
        if (two) {
            AddSingle("产品常用计量单位", T, "FUnitNameCu");
        }
        AddPair({"产品计划数量", "计划数量(基本)", "计划数量(常用)", "FPlanQty", "FPlanQtyCu",
                 "产品计划数量(基本)"},
                two, Q);
        AddPair({"产品入库数量", "入库数量(基本)", "入库数量(常用)", "FProInQty", "FProInQtyCu",
                 "产品入库数量(基本)"},
                two, Q);
        AddPair({"产品剩余数量", "剩余数量(基本)", "剩余数量(常用)", "FLeaveQty", "FLeaveQtyCu",
                 "产品剩余数量(基本)"},
                two, Q);
        AddSingle("投料单号", T, "FBillNo");
    }
    AddSingle("物料代码", T, g_bLongNumber ? "FChildNumber" : "FChildShortNumber");
    AddSingle("物料名称", T, "FChildName");
    AddSingle("物料规格型号", T, "FChildModel");
    AddSingle("物料基本计量单位", T, "FChildUnitName");
    AddGroup("物料数量(基本)", {{"计划投料数量", Q, "FChildNeedQty"},
                                {"已领数量", Q, "FChildOutQty"},
                                {"报废数量", Q, "FChildDiscardQty"},
                                {"在制品数量", Q, "FChildWIPQty"}});
    if (two) {
        AddSingle("物料常用计量单位", T, "FChildUnitNameCu");
        AddGroup("物料数量(常用)", {{"计划投料数量", Q, "FChildNeedQtyCu"},
                                    {"已领数量", Q, "FChildOutQtyCu"},
                                    {"报废数量", Q, "FChildDiscardQtyCu"},
                                    {"在制品数量", Q, "FChildWIPQtyCu"}});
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
    std::shared_ptr<Recordset> rows = MiddleTier::GetRptSchedule(BuildSql());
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
