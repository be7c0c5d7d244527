#pragma once
// Stand-ins for the task-order report tests: the host context (module settable), the middle
// tier (records the named query called and its criteria, answers canned rows), the rights
// component (answer settable) and a progress window that runs the report at once.
#include "platform/ado/Recordset.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchObject.h"
#include "platform/automation/NamedValues.h"
#include "reports/frame/ProgressWindow.h"
#include "tests/support/FakeShareProps.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace taskordertest {

struct World {
    std::string subId = "CJ";
    int32_t unitMode = 0;
    bool granted = true;
    // Rights asked: (object, right).
    std::vector<std::pair<int32_t, int32_t>> rightsAsked;
    // Named queries called, with the criteria object they received.
    std::vector<std::pair<std::string, std::shared_ptr<NamedValues>>> queries;
    std::vector<std::string> sqls;
    // Rows a named query answers (a new copy per call); nullptr: an empty recordset.
    std::function<std::shared_ptr<Recordset>(const std::string& member)> rows;
    // Rows of a free query (Getdata); nullptr answers Nothing.
    std::function<std::shared_ptr<Recordset>(const std::string& sql)> freeRows;
    std::string queryError; // a named query fails with this description when not empty
    int windowsShown = 0;
    std::vector<std::string> windowCalls;
};

inline World& TheWorld() {
    static World world;
    return world;
}

inline std::string Context() {
    return "Data={Provider=none;Data Source=:memory:};UserID=16394;UserName=演示;SubID=" +
           TheWorld().subId + ";Language=CHS";
}

class FakeShopData : public DispatchObject {
public:
    FakeShopData() {
        DefineMethod("GetSysDouble", [](VariantArgs&) { return Variant(TheWorld().unitMode); });
        DefineMethod("Getdata", [](VariantArgs& args) {
            const std::string sql = ArgAt(args, 1).ToString();
            TheWorld().sqls.push_back(sql);
            if (TheWorld().freeRows) {
                if (auto rs = TheWorld().freeRows(sql)) {
                    return Variant(rs);
                }
            }
            return Variant::Nothing();
        });
        for (const char* name :
             {"PPBOMMaterialNeed", "GetICMODataDiff", "GetWWOrderDataDiff", "GetICMOExec"}) {
            const std::string member = name;
            DefineMethod(member, [member](VariantArgs& args) {
                RequireArgs(args, 2);
                TheWorld().queries.push_back({member, args[1].As<NamedValues>()});
                if (!TheWorld().queryError.empty()) {
                    RaiseError(-2147217900, TheWorld().queryError, "NorvMShopRpt.data");
                }
                std::shared_ptr<Recordset> rs = TheWorld().rows ? TheWorld().rows(member) : nullptr;
                if (!rs) {
                    rs = std::make_shared<Recordset>();
                    rs->Fields().Append("FNumber", FieldType::Text, 80);
                    rs->Open();
                }
                return Variant(rs);
            });
        }
    }
};

class FakeGLData : public DispatchObject {
public:
    FakeGLData() {
        DefineMethod("AccessCheck", [](VariantArgs& args) {
            RequireArgs(args, 3);
            TheWorld().rightsAsked.push_back({args[1].ToLong(), args[2].ToLong()});
            return Variant(TheWorld().granted);
        });
    }
};

class ImmediateWindow : public ProgressWindow {
public:
    void Show(const std::function<void()>& onActive) override {
        ++TheWorld().windowsShown;
        onActive();
    }
    void SetMsg(const std::string& message) override {
        TheWorld().windowCalls.push_back("SetMsg:" + message);
    }
    void HideProgBar() override { TheWorld().windowCalls.push_back("HideProgBar"); }
    void Unload() override { TheWorld().windowCalls.push_back("Unload"); }
};

// Resets the world and installs the stand-ins for one test.
class ScopedTaskOrderWorld {
public:
    ScopedTaskOrderWorld() {
        TheWorld() = World{};
        ClassRegistry::Instance().Register(
            "Quenta.ShareProps", [] { return std::make_shared<FakeShareProps>(Context); });
        ClassRegistry::Instance().Register("NorvMShopRpt.data",
                                           [] { return std::make_shared<FakeShopData>(); });
        ClassRegistry::Instance().Register("DralGLView.GLData",
                                           [] { return std::make_shared<FakeGLData>(); });
        m_previous = ProgressWindow::SetFactory([] { return std::make_unique<ImmediateWindow>(); });
    }
    ~ScopedTaskOrderWorld() { ProgressWindow::SetFactory(std::move(m_previous)); }

private:
    ProgressWindow::Factory m_previous;
};

// A recordset with text fields and one row of values (empty texts become Null).
inline std::shared_ptr<Recordset> RowsOf(const std::vector<std::string>& fields,
                                         const std::vector<std::vector<Variant>>& rows) {
    auto rs = std::make_shared<Recordset>();
    for (const std::string& field : fields) {
        rs->Fields().Append(field, FieldType::Text, 80);
    }
    rs->Open();
    for (const auto& row : rows) {
        rs->AppendRow(row);
    }
    if (!rows.empty()) {
        rs->MoveFirst();
    }
    return rs;
}

} // namespace taskordertest
