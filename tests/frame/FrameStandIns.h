#pragma once
// Stand-ins of the suite's components that a report run reaches: the shared properties of the
// process (the host context) and the middle tier, registered under their ProgIDs.
#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchObject.h"

#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "tests/support/FakeShareProps.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace frametest {

inline std::string& TestContext() {
    static std::string context =
        "Data={Provider=none;Data Source=:memory:};UserID=16394;UserName=演示;SubID=CJ;"
        "Language=CHS";
    return context;
}

// The shared properties of the process: the test context until a host publishes its own.
inline std::shared_ptr<FakeShareProps> NewShareProps() {
    return std::make_shared<FakeShareProps>(
        [] { return TestContext(); }, [](const std::string& context) { TestContext() = context; });
}

// What the middle tier was called with.
struct MiddleTierLog {
    std::vector<std::string> contexts;
    std::vector<std::string> batches;
};

inline std::shared_ptr<MiddleTierLog>& MiddleTierCalls() {
    static auto log = std::make_shared<MiddleTierLog>();
    return log;
}

// Rows of a small report: a detail row, a subtotal row and a total row.
inline std::shared_ptr<Recordset> SampleRows() {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("FNumber", FieldType::Text, 40);
    rs->Fields().Append("FQty", FieldType::Decimal, 0, 18, 4);
    rs->Fields().Append("FQtyCu", FieldType::Double);
    rs->Fields().Append("FSumSort", FieldType::SmallInt);
    rs->Open();
    rs->AppendRow({Variant("1.01.001"), Variant(12.5), Variant(1.25), Variant(int16_t{0})});
    rs->AppendRow({Variant("1.01.002"), Variant(3.0), Variant(0.3), Variant(int16_t{0})});
    rs->AppendRow({Variant("小计"), Variant(15.5), Variant(1.55), Variant(int16_t{101})});
    rs->AppendRow({Variant("合计"), Variant(15.5), Variant(1.55), Variant(int16_t{102})});
    rs->MoveFirst();
    return rs;
}

class FakeMiddleTier : public DispatchObject {
public:
    FakeMiddleTier() {
        DefineMethod("GetRptSchedule", [](VariantArgs& args) {
            MiddleTierCalls()->contexts.push_back(ArgAt(args, 0).ToString());
            MiddleTierCalls()->batches.push_back(ArgAt(args, 1).ToString());
            return Variant(SampleRows());
        });
        // The server date request of the settings readers: no answer, so they show the server-date
        // error box, which each test answers through its scripted prompter.
        DefineMethod("Getdata", [](VariantArgs&) { return Variant::Nothing(); });
        DefineMethod("GetSysDouble", [](VariantArgs&) { return Variant(int32_t{0}); });
    }
};

// Saved schemes, by report id and scheme name as the user typed it: rows of key and value.
struct ProfileStore {
    std::map<std::pair<int32_t, std::string>, std::vector<std::pair<std::string, std::string>>>
        schemes;
    bool failPlanList = false;
    bool failSave = false;
    int saves = 0;
};

inline ProfileStore& Profiles() {
    static ProfileStore store;
    return store;
}

inline std::string Undoubled(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        out += name[i];
        if (name[i] == '\'' && i + 1 < name.size() && name[i + 1] == '\'') {
            ++i;
        }
    }
    return out;
}

class FakeProfile : public DispatchObject {
public:
    FakeProfile() {
        DefineMethod("GetPlanList", [](VariantArgs& args) {
            if (Profiles().failPlanList) {
                RaiseError(-2147467259, "方案表不存在", "NorvMCaculateRpt.Profile");
            }
            auto rs = std::make_shared<Recordset>();
            rs->Fields().Append("FPlan", FieldType::Text, 80);
            rs->Open();
            for (const auto& [id, rows] : Profiles().schemes) {
                if (id.first == ArgAt(args, 1).ToLong()) {
                    rs->AppendRow({Variant(id.second)});
                }
            }
            if (rs->RecordCount() > 0) {
                rs->MoveFirst();
            }
            return Variant(rs);
        });
        DefineMethod("GetPlanValue", [](VariantArgs& args) {
            // A scheme that was never saved gives no row set at all.
            auto found = Profiles().schemes.find(
                {ArgAt(args, 1).ToLong(), Undoubled(ArgAt(args, 2).ToString())});
            if (found == Profiles().schemes.end()) {
                return Variant::Nothing();
            }
            auto rs = std::make_shared<Recordset>();
            rs->Fields().Append("FKey", FieldType::Text, 80);
            rs->Fields().Append("FValue", FieldType::Text, 255);
            rs->Open();
            for (const auto& [key, value] : found->second) {
                rs->AppendRow({Variant(key), Variant(value)});
            }
            if (rs->RecordCount() > 0) {
                rs->MoveFirst();
            }
            return Variant(rs);
        });
        DefineMethod("DelPlan", [](VariantArgs& args) {
            Profiles().schemes.erase(
                {ArgAt(args, 1).ToLong(), Undoubled(ArgAt(args, 2).ToString())});
            return Variant();
        });
        DefineMethod("SaveProfile", [](VariantArgs& args) {
            auto rows = ArgAt(args, 1).As<ItemList>();
            ++Profiles().saves;
            if (Profiles().failSave) {
                RaiseError(-2147217900, "保存方案失败", "NorvMCaculateRpt.Profile");
            }
            if (!rows || rows->Count() == 0) {
                return Variant();
            }
            auto first = rows->Item(1).As<NamedValues>();
            const std::pair<int32_t, std::string> id{first->Value("RptID").ToLong(),
                                                     Undoubled(first->Text("Plan"))};
            auto& scheme = Profiles().schemes[id];
            scheme.clear();
            for (const Variant& item : rows->Items()) {
                auto row = item.As<NamedValues>();
                scheme.emplace_back(row->Text("Key"), row->Text("Value"));
            }
            return Variant();
        });
    }
};

// The font loader: the dialogs only need it to answer.
class FakeFontLoader : public DispatchObject {
public:
    FakeFontLoader() {
        DefineMethod("SetFrmFont", [](VariantArgs&) { return Variant(); });
    }
};

inline void RegisterFrameStandIns() {
    ClassRegistry::Instance().Register("NorvMCaculateRpt.Profile",
                                       [] { return std::make_shared<FakeProfile>(); });
    ClassRegistry::Instance().Register("Oplin.OplinLoader",
                                       [] { return std::make_shared<FakeFontLoader>(); });
    ClassRegistry::Instance().Register("Quenta.ShareProps", [] { return NewShareProps(); });
    ClassRegistry::Instance().Register("NorvMShopRpt.data",
                                       [] { return std::make_shared<FakeMiddleTier>(); });
}

} // namespace frametest
