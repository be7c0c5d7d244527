#pragma once
// Stand-ins of the suite's components that a report run reaches: the shared properties of the
// process (the host context) and the middle tier, registered under their ProgIDs.
#include "platform/ado/Recordset.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchObject.h"

#include <memory>
#include <string>
#include <vector>

namespace frametest {

inline std::string& TestContext() {
    static std::string context =
        "Data={Provider=none;Data Source=:memory:};UserID=16394;UserName=演示;SubID=CJ;"
        "Language=CHS";
    return context;
}

class FakeShareProps : public DispatchObject {
public:
    FakeShareProps() {
        DefineMethod("GetProperty", [](VariantArgs& args) {
            const std::string name = ArgAt(args, 1).ToString();
            if (EqualsNoCase(name, "PropsString")) {
                return Variant(TestContext());
            }
            if (EqualsNoCase(name, "AcctName")) {
                return Variant("演示账套");
            }
            return Variant();
        });
    }
};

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
        // The server date request of the settings readers: no row, so the local date.
        DefineMethod("Getdata", [](VariantArgs&) { return Variant::Nothing(); });
        DefineMethod("GetSysDouble", [](VariantArgs&) { return Variant(int32_t{0}); });
    }
};

inline void RegisterFrameStandIns() {
    ClassRegistry::Instance().Register("Quenta.ShareProps",
                                       [] { return std::make_shared<FakeShareProps>(); });
    ClassRegistry::Instance().Register("NorvMShopRpt.data",
                                       [] { return std::make_shared<FakeMiddleTier>(); });
}

} // namespace frametest
