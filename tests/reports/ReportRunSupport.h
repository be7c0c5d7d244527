#pragma once
// Set-up shared by the report tests that run through the suite's own components: the classes
// such a run reaches, and a progress window that runs the report at once and shows nothing.
#include "platform/suite/CoreSupportClasses.h"
#include "platform/suite/LanguageClasses.h"
#include "platform/suite/ReportProfile.h"
#include "platform/suite/SuiteClasses.h"
#include "platform/suite/WindowClasses.h"
#include "reports/frame/ProgressWindow.h"
#include "reports/frame/ReportClasses.h"

#include <functional>
#include <memory>
#include <string>

namespace reportrun {

inline void RegisterRunClasses() {
    RegisterLanguageClasses();
    RegisterCoreSupportClasses();
    RegisterWindowClasses();
    RegisterProfileClasses();
    RegisterSuiteClasses();
    RegisterReportClasses();
}

class InstantWindow : public ProgressWindow {
public:
    void Show(const std::function<void()>& onActive) override { onActive(); }
    void SetMsg(const std::string&) override {}
    void HideProgBar() override {}
    void Unload() override {}
};

// Makes every report's progress window an instant one; returns the factory it replaced.
inline ProgressWindow::Factory UseInstantWindow() {
    return ProgressWindow::SetFactory([] { return std::make_unique<InstantWindow>(); });
}

} // namespace reportrun
