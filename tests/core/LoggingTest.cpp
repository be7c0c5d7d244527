// Optional procedure logging: absent, switched off, or on; the caller's error is untouched.
#include "CoreFakes.h"

#include "core/modVydLogMsg.h"

namespace {

struct FakeLogger {
    bool enabled = true;
    bool failEnd = false;
    int created = 0;
    std::vector<std::string> events;

    // Each call counts one creation and builds an object whose IsEnabled reads the enabled flag
    // when it is asked.
    ObjectRef Make() {
        ++created;
        auto obj = std::make_shared<FakeObject>("Log");
        obj->Property("IsEnabled", [this] { return Variant(enabled); });
        obj->Method("LogStart", [this](VariantArgs& args) {
            events.push_back("start " + args.at(0).ToString());
            // The handle is 40 plus the number of events so far, so the first LogStart gives 41.
            return Variant(int32_t(40 + static_cast<int32_t>(events.size())));
        });
        obj->Method("LogEnd", [this](VariantArgs& args) {
            events.push_back("end " + args.at(0).ToString() + " " + args.at(1).ToString());
            if (failEnd) {
                // The event is recorded before the error is raised, so a failing end still shows
                // in events.
                RaiseError(75, "log file locked", "VydLogMsg.Log");
            }
            return Variant();
        });
        return obj;
    }
};

class LoggingTest : public CoreTest {
protected:
    void UseLogger() {
        // Tests that skip this have no VydLogMsg.Log registered.
        m_fakes.Add("VydLogMsg.Log", [this] { return logger.Make(); });
    }
    FakeLogger logger;
};

TEST_F(LoggingTest, WithoutTheComponentNothingHappensAndThePendingErrorStays) {
    EXPECT_EQ(LogProcStart("NorvShopRpt.Rpt447.ShowFilter"), 0);
    try {
        throw AutomationError(13, "Type mismatch", "NorvShopRpt.Rpt447.ShowFilter");
    } catch (const AutomationError& pending) {
        // LogProcEnd runs inside the handler and must leave the caught error's number, description
        // and source as they were.
        LogProcEnd(0, 0);
        EXPECT_EQ(pending.Number(), 13);
        EXPECT_EQ(pending.Description(), "Type mismatch");
        EXPECT_EQ(pending.Source(), "NorvShopRpt.Rpt447.ShowFilter");
    }
}

TEST_F(LoggingTest, EnabledLoggerBracketsTheProcedure) {
    UseLogger();
    const int32_t handle = LogProcStart("NorvShopRpt.frmFilter542.GetCondition");
    EXPECT_EQ(handle, 41);
    LogProcEnd(handle, 0);
    EXPECT_EQ(logger.events, (std::vector<std::string>{
                                 "start NorvShopRpt.frmFilter542.GetCondition", "end 41 0"}));
    LogProcStart("NorvShopRpt.frmFilter542.SaveProfile");
    // The second start reuses the logger made by the first.
    EXPECT_EQ(logger.created, 1); // one logger for the process
}

TEST_F(LoggingTest, DisabledLoggerIsDroppedAndNotCreatedAgain) {
    UseLogger();
    logger.enabled = false;
    EXPECT_EQ(LogProcStart("NorvShopRpt.Rpt544.sqlGetData"), 0);
    logger.enabled = true;
    // The logger dropped as disabled is not created again, so setting the flag later changes
    // nothing.
    EXPECT_EQ(LogProcStart("NorvShopRpt.Rpt544.sqlCheatData"), 0);
    LogProcEnd(0, 0);
    EXPECT_EQ(logger.created, 1);
    EXPECT_TRUE(logger.events.empty());
}

TEST_F(LoggingTest, FailingEndLeavesTheCallersErrorAsItWas) {
    UseLogger();
    logger.failEnd = true;
    const int32_t handle = LogProcStart("NorvShopRpt.frmFirter409.ShowBillType");
    try {
        throw AutomationError(3021, "no current record", "first");
    } catch (const AutomationError& pending) {
        LogProcEnd(handle, 0);
        EXPECT_EQ(pending.Number(), 3021);
        EXPECT_EQ(pending.Description(), "no current record");
        EXPECT_EQ(pending.Source(), "first");
        try {
            // Rethrowing yields the same object, so LogProcEnd did not replace the error being
            // handled.
            throw;
        } catch (const AutomationError& again) {
            EXPECT_EQ(&again, &pending);
        }
    }
    EXPECT_EQ(logger.events.back(), "end 41 0");
}

TEST_F(LoggingTest, LoggerThatCannotBeCreatedIsNotTriedAgain) {
    int attempts = 0;
    m_fakes.Add("VydLogMsg.Log", [&attempts]() -> ObjectRef {
        ++attempts;
        // Creation fails with error 429; the second LogProcStart does not call the factory again.
        RaiseError(429);
    });
    EXPECT_EQ(LogProcStart("a"), 0);
    EXPECT_EQ(LogProcStart("b"), 0);
    EXPECT_EQ(attempts, 1);
}

} // namespace
