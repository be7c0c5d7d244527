#pragma once
// Set-up shared by the report tests that run through the suite's own components: the classes
// such a run reaches, a progress window that runs the report at once and shows nothing, the
// host context on a SQLite database and a demo database of the test process.
#include "demo/DemoGenerator.h"
#include "platform/automation/Variant.h"
#include "platform/suite/CoreSupportClasses.h"
#include "platform/suite/LanguageClasses.h"
#include "platform/suite/ReportProfile.h"
#include "platform/suite/ShareProps.h"
#include "platform/suite/SuiteClasses.h"
#include "platform/suite/WindowClasses.h"
#include "reports/frame/ProgressWindow.h"
#include "reports/frame/ReportClasses.h"
#include "tests/support/TestFolder.h"

#include <cstdint>
#include <filesystem>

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

// Publishes the host context of a run on the SQLite database at `path` (account "demo").
inline void PublishContext(const std::string& path, const std::string& subId, int user = 16394) {
    ShareProps::Publish("PropsString", "Data={Provider=SQLite;Data Source=" + path +
                                           "};UserID=" + std::to_string(user) +
                                           ";UserName=demo;SubID=" + subId + ";Language=CHS");
    ShareProps::Publish("AcctName", "demo");
}

// A demo database of `orders` task orders from `seed`, laid around June 2024, made in this
// test process's folder; returns its path.
inline std::string CreateDemoDatabase(const std::string& fileName, int orders, uint64_t seed) {
    const std::filesystem::path dir = TestProcessFolder();
    std::filesystem::create_directories(dir);
    const std::string path = (dir / fileName).string();
    DemoOptions options;
    options.orders = orders;
    options.seed = seed;
    options.anchorDate = DateSerial(2024, 6, 15);
    DemoGenerator(options).Create(path);
    return path;
}

} // namespace reportrun
