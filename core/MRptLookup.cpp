#include "core/MRptLookup.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/automation/Automation.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"

namespace {
ObjectRef s_glView;

Variant Call(const ObjectRef& obj, const std::string& member, VariantArgs args = {}) {
    return CallByName(obj, member, CallKind::Method, args);
}
void Put(const ObjectRef& obj, const std::string& member, Variant value) {
    CallByName(obj, member, CallKind::PropertyLet, {std::move(value)});
}
void PutObject(const ObjectRef& obj, const std::string& member, Variant value) {
    CallByName(obj, member, CallKind::PropertySet, {std::move(value)});
}
} // namespace

ObjectRef GetGLView() {
    if (!s_glView) {
        s_glView = CreateObject("DralGLView.GLView");
    }
    return s_glView;
}

ObjectRef NewGLData() {
    return CreateObject("DralGLView.GLData");
}

void ResetLookupServices() {
    s_glView.reset();
}

ObjectRef LookupBaseData(int32_t TypeID, const std::string& Search, const std::string& Extra,
                         int32_t DataType, int32_t /*Spare*/) {
    switch (TypeID) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 14: {
        auto options = std::make_shared<NamedValues>();
        options->SetValue("BeShortNumber", Variant(!g_bLongNumber));
        options->SetValue("GetDataType", Variant(DataType));
        options->SetValue("Search", Variant(Search));
        return Call(GetGLView(), "ItemLookUp",
                    {Variant(TypeID), Variant(Search), Variant(Extra), Variant(options)})
            .ToObject();
    }
    case 7:
        return Call(GetGLView(), "UnitLookup", {Variant(Variant(Extra).ToLong()), Variant(Search)})
            .ToObject();
    case 12:
        return Call(GetGLView(), "CurrencyLookup", {Variant(Search)}).ToObject();
    case 130:
        return Call(GetGLView(), "SettTypeLookup", {Variant(Search)}).ToObject();
    case 13:
        return Call(GetGLView(), "AccountLookup", {Variant(Search)}).ToObject();
    case -102:
    case -103: {
        ObjectRef browser = CreateObject("NorvResources.Browser");
        Put(browser, "ShowType", Variant(int16_t(TypeID == -102 ? 1 : 0)));
        Put(browser, "ShowMode", Variant(int16_t(1)));
        Put(browser, "Filter", Variant(Extra));
        Call(browser, "Show");
        return CallByName(browser, "Result", CallKind::PropertyGet).ToObject();
    }
    default:
        if ((TypeID >= 20 && TypeID <= 129) || (TypeID >= 131 && TypeID <= 999)) {
            return Call(GetGLView(), "SubMesLookup", {Variant(TypeID), Variant(Search)}).ToObject();
        }
        return nullptr;
    }
}

std::shared_ptr<ItemList> BillLookup(int32_t ClassTypeID, bool ShowBillFilter, bool& PageFlag,
                                     const std::string& LinkFilter,
                                     const std::shared_ptr<NamedValues>& CondExt, bool MultiRows) {
    try {
        ObjectRef dataSrv = CreateObject("NorvClassTpl.DataSrv");
        Put(dataSrv, "ClassTypeID", Variant(ClassTypeID));
        if (ShowBillFilter) {
            if (!CondExt) {
                auto hide = std::make_shared<NamedValues>();
                hide->SetValue("HideType", Variant(int32_t(1)));
                hide->SetValue("FCancellation", Variant("FCancellation"));
                hide->SetValue("FCheckerID", Variant("FCheckerID"));
                PutObject(dataSrv, "dctConditionExtHide", Variant(hide));
            } else {
                PutObject(dataSrv, "dctConditionExtHide", Variant(CondExt));
            }
            Put(dataSrv, "LinkFilter", Variant(LinkFilter));
            if (!Call(dataSrv, "ShowFilter").ToBoolean()) {
                return nullptr; // the user cancelled the filter window
            }
        } else {
            if (!CondExt) {
                auto filter = std::make_shared<NamedValues>();
                filter->SetValue("HeadSort", Variant(""));
                filter->SetValue("EntrySort", Variant(""));
                filter->SetValue("SelectPage", Variant(",1,2,3,"));
                PutObject(dataSrv, "Filter", Variant(filter));
            } else {
                PutObject(dataSrv, "dctConditionExtHide", Variant(CondExt));
            }
            Put(dataSrv, "LinkFilter", Variant(LinkFilter));
        }
        ObjectRef lookup = CreateObject("NorvClassLookUp.BillLookUp");
        Put(lookup, "ClassTypeID", Variant(ClassTypeID));
        Put(lookup, "CanSelectMultiRows", Variant(MultiRows));
        PutObject(lookup, "DataSrv", Variant(dataSrv));
        if (!Call(lookup, "Lookup").ToBoolean()) {
            return nullptr;
        }
        const std::string pages =
            CallByName(dataSrv, "Filter", CallKind::PropertyGet, {Variant("SelectPage")})
                .ToString();
        if (pages.find(",2,") == std::string::npos) {
            PageFlag = true;
        }
        return CallByName(lookup, "vectReturn", CallKind::PropertyGet).As<ItemList>();
    } catch (const AutomationError& e) {
        ShowInfoBox(e.Description());
        return nullptr;
    } catch (const std::exception& e) {
        ShowInfoBox(e.what());
        return nullptr;
    }
}
