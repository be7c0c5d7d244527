// A report run inside the real progress window, offscreen: the request runs on a worker
// thread while the window stays up, the frame's steps keep their order, and the window closes
// whether the request succeeds or fails.
#include "core/dialogs/frmProgBar.h"
#include "platform/ui/ScriptedPrompter.h"
#include "tests/frame/FrameStandIns.h"
#include "tests/frame/TestReport.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>

using namespace frametest;

namespace {

// The test report, noting where its request ran and what the window showed meanwhile.
class ThreadReport : public TestReport {
public:
    ThreadReport() : TestReport(FrameVariant::ReturnedRecordset) {}
    std::thread::id requestThread;
    bool windowUp = false;

protected:
    std::shared_ptr<Recordset> RequestData() override {
        requestThread = std::this_thread::get_id();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            windowUp = windowUp || (qobject_cast<frmProgBar*>(widget) && widget->isVisible());
        }
        return TestReport::RequestData();
    }
};

int OpenProgressWindows() {
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        open += qobject_cast<frmProgBar*>(widget) && widget->isVisible() ? 1 : 0;
    }
    return open;
}

TEST(ProgressRun, TheRequestRunsOffTheWindowsThreadAndTheWindowClosesEitherWay) {
    RegisterFrameStandIns();
    ScopedScriptedPrompter prompter; // the stand-in middle tier has no server date
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        auto report = std::make_shared<ThreadReport>();
        report->failRequest = fail;
        report->Set("Filter", report->NextCriteria());
        report->Call("GetReportData");
        auto result = report->Get("Result").As<NamedValues>();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Value("OK"), Variant(!fail));
        EXPECT_EQ(RecordText(*result, "Error"), fail ? "对象名 '#DATA' 无效。" : "");
        EXPECT_EQ(report->Get("rs").IsNothing(), fail);
        EXPECT_NE(report->requestThread, std::thread::id());
        EXPECT_NE(report->requestThread, std::this_thread::get_id());
        EXPECT_TRUE(report->windowUp);
        EXPECT_EQ(OpenProgressWindows(), 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

} // namespace
