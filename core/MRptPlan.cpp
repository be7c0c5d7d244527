#include "core/MRptPlan.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "core/dialogs/PlanListView.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/ui/ScreenPlacement.h"
#include "platform/ui/UiPrompter.h"

#include <QWidget>

namespace {

ObjectRef NewProfile() {
    return CreateObject(EditionProgID("NorvMCaculateRpt.Profile"));
}

std::string LocalDefaultName() {
    return LocalizeText(kDefaultPlanName);
}

// The stored form of a displayed name: the localised default name is stored as the literal.
std::string StoredName(const std::string& name) {
    return name == LocalDefaultName() ? std::string(kDefaultPlanName) : name;
}

// The name as the user typed it, from its form with doubled quotes.
std::string UndoubleQuotes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
            ++i;
        }
    }
    return out;
}

void CallForm(const ObjectRef& form, const std::string& member, VariantArgs args = {}) {
    CallByName(form, member, CallKind::Method, args);
}

} // namespace

void FillPlanListView(int32_t RptID, PlanListView& list) {
    try {
        std::shared_ptr<Recordset> rs;
        {
            ObjectRef profile = NewProfile();
            VariantArgs args{Variant(GetPropsString()), Variant(RptID)};
            rs = profile->Invoke("GetPlanList", CallKind::Method, args).As<Recordset>();
        }
        list.ClearItems();
        const std::string defaultName = LocalDefaultName();
        list.AddItem(defaultName, defaultName);
        if (rs) {
            while (!rs->IsEOF()) {
                const std::string name = rs->Value("FPlan").ToString();
                if (name != kDefaultPlanName) {
                    list.AddItem("P" + name, name);
                }
                rs->MoveNext();
            }
        }
    } catch (AutomationError& e) {
        throw e.PassOn("MRpt.FillPlanListView");
    }
}

std::shared_ptr<Recordset> GetPlanValues(int32_t RptID, const std::string& PlanName) {
    ObjectRef profile = NewProfile();
    VariantArgs args{Variant(GetPropsString()), Variant(RptID), Variant(StoredName(PlanName))};
    return profile->Invoke("GetPlanValue", CallKind::Method, args).As<Recordset>();
}

std::string GetPlanItem(const std::shared_ptr<Recordset>& rs, const std::string& Key,
                        const std::string& Default) {
    try {
        if (!rs) {
            return Default;
        }
        rs->SetFilter("FKey='" + Key + "'");
        return rs->Value("FValue").ToString();
    } catch (...) {
        return Default;
    }
}

void DeletePlan(int32_t RptID, const std::string& PlanName) {
    ObjectRef profile = NewProfile();
    VariantArgs args{Variant(GetPropsString()), Variant(RptID), Variant(PlanName)};
    profile->Invoke("DelPlan", CallKind::Method, args);
}

void SetPlanIcons(PlanListView& list) {
    const int count = list.ItemCount();
    for (int i = 1; i <= count; ++i) {
        list.SetItemIcon(i, 1);
    }
}

void SavePlan(PlanListView& list, const std::string& PlanName, const ObjectRef& form,
              int32_t RptID) {
    std::string name = PlanName;
    if (list.ItemCount() > 0) {
        if (name == LocalDefaultName()) {
            name = InputBox(LocalizeText("请输入方案名："), LocalizeText("保存方案"), "");
        }
    } else {
        name = LocalDefaultName();
    }
    name = TrimText(SqlQuote(name));
    if (name.empty()) {
        return;
    }
    // From here on a failing step does not stop the next one.
    try {
        VariantArgs args{Variant(name)};
        form->Invoke("SaveProfile", CallKind::Method, args);
    } catch (...) {
    }
    try {
        FillPlanListView(RptID, list);
    } catch (...) {
    }
    try {
        SetPlanIcons(list);
    } catch (...) {
    }
    try {
        // The list shows names as typed, so the saved scheme's key is "P" + the typed name.
        if (list.ItemCount() > 0) {
            list.SelectKey("P" + UndoubleQuotes(name));
        }
    } catch (...) {
    }
}

void RemovePlan(PlanListView& list, const std::string& PlanName, const ObjectRef& form,
                int32_t RptID) {
    if (list.ItemCount() == 0) {
        return;
    }
    DeletePlan(RptID, SqlQuote(StoredName(PlanName)));
    FillPlanListView(RptID, list);
    SetPlanIcons(list);
    if (list.ItemCount() > 0) {
        list.SelectItem(1);
        CallForm(form, "GetProjectData", {Variant(list.ItemText(1))});
    } else {
        CallForm(form, "GetProjectData", {Variant(LocalDefaultName())});
    }
}

void InitPlanView(PlanListView& list, int32_t RptID, const ObjectRef& form) {
    ScreenPlacement::CentreOnScreen(list.window());
    CallForm(form, "GetCondition");
    FillPlanListView(RptID, list);
    SetPlanIcons(list);
    list.SetView(0);
    list.SetArrange(2);
    list.SetHideSelection(false);
    if (list.ItemCount() > 0) {
        list.SelectItem(1);
    }
    CallForm(form, "GetProjectData", {Variant(LocalDefaultName())});
}
