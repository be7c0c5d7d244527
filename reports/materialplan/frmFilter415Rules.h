#pragma once
// The rules of the consumption-detail filter dialog that need no widgets: where it differs from
// the work-in-process dialog it is built as.
#include <string>
#include <vector>

class Module;

class frmFilter415Rules {
public:
    static long HelpTopic(const Module& module);
    // The scope and summary lists hold one entry each, by the module the report gave.
    static std::vector<std::string> ScopeEntries(const Module& reportModule);
    static std::vector<std::string> SummaryEntries(const Module& reportModule);
    // The controls the module has no use for, disabled once the captions are loaded.
    static std::vector<std::string> DisabledControls(const Module& module);
    // The report id of the other module's schemes, hidden from the scheme list.
    static constexpr const char* kPlansReportId = "415";
};
