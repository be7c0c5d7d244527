// Calls by member name, the class registry and error-source chaining.
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/NamedValues.h"
#include "tests/platform/ErrorOf.h"

#include <gtest/gtest.h>

namespace {

// A stand-in report: a property with let, an object property with set, and a method that
// writes back into an argument passed by reference.
class StandInReport : public DispatchObject {
public:
    StandInReport() {
        DefineProperty(
            "RptID", [this] { return Variant(m_RptID); },
            [this](const Variant& v) { m_RptID = v.ToLong(); });
        DefineProperty(
            "Filter", [this] { return Variant(m_Filter); }, {},
            [this](const Variant& v) { m_Filter = v.As<NamedValues>(); });
        DefineMethod("GetReportData", [this](VariantArgs& args) {
            RequireArgs(args, 1);
            args[0] = Variant("ran " + std::to_string(m_RptID));
            return Variant(true);
        });
        DefineMethod("Fail", [](VariantArgs&) -> Variant {
            try {
                RaiseError(1001, "inner failure", "Inner.Source");
            } catch (AutomationError& e) {
                throw e.PassOn("NorvShopRpt.StandIn.Fail");
            }
        });
    }
    std::string ClassName() const override { return "StandInReport"; }

    int32_t m_RptID = 0;
    std::shared_ptr<NamedValues> m_Filter;
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClassRegistry::Instance().Register("Test.StandInReport",
                                           [] { return std::make_shared<StandInReport>(); });
    }
    void TearDown() override { ClassRegistry::Instance().Unregister("Test.StandInReport"); }
};

TEST_F(DispatchTest, CallThroughTheRegistryByMemberName) {
    ObjectRef report = CreateObject("test.standinreport"); // ProgIDs ignore case
    ASSERT_TRUE(report);
    EXPECT_EQ(TypeName(Variant(report)), "StandInReport");
    CallByName(report, "rptid", CallKind::PropertyLet, {"404"});
    EXPECT_EQ(CallByName(report, "RPTID", CallKind::PropertyGet), Variant(404));

    // A NamedValues put as a plain property let reaches the setter of an object property.
    auto criteria = std::make_shared<NamedValues>();
    CallByName(report, "Filter", CallKind::PropertyLet, {criteria});
    EXPECT_EQ(std::static_pointer_cast<StandInReport>(report)->m_Filter, criteria);

    VariantArgs args{Variant()};
    EXPECT_EQ(CallByName(report, "getreportdata", CallKind::Method, args), Variant(true));
    EXPECT_EQ(args[0], Variant("ran 404")); // written back through the reference

    EXPECT_EQ(report->MemberNames(),
              (std::vector<std::string>{"RptID", "Filter", "GetReportData", "Fail"}));
}

TEST_F(DispatchTest, UnknownMembersClassesAndKinds) {
    ObjectRef report = CreateObject("Test.StandInReport");
    EXPECT_EQ(ErrorOf([&] { CallByName(report, "NoSuchThing", CallKind::Method); }), 438);
    // A let on a method, a method called without its argument, a call on Nothing.
    EXPECT_EQ(ErrorOf([&] { CallByName(report, "GetReportData", CallKind::PropertyLet, {1}); }),
              438);
    EXPECT_EQ(ErrorOf([&] { CallByName(report, "GetReportData", CallKind::Method); }), 450);
    EXPECT_EQ(ErrorOf([&] { CallByName(nullptr, "RptID", CallKind::PropertyGet); }), 91);
    try {
        CreateObject("NorvShopRpt.Unknown");
        FAIL();
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), 429);
        EXPECT_EQ(e.Description(), "ActiveX component can't create object");
    }
}

TEST_F(DispatchTest, ErrorSourcesChainOnTheWayOut) {
    ObjectRef report = CreateObject("Test.StandInReport");
    try {
        try {
            CallByName(report, "Fail", CallKind::Method);
        } catch (AutomationError& e) {
            throw e.PassOn("MRpt.FillPlanListView");
        }
        FAIL();
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), 1001);
        EXPECT_EQ(e.Description(), "inner failure");
        EXPECT_EQ(e.Source(), "MRpt.FillPlanListView\r\nNorvShopRpt.StandIn.Fail\r\nInner.Source");
    }
}

} // namespace
