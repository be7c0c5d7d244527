#pragma once
// The rules of the work-in-process filter dialog that need no widgets: the module's help
// topic, list entries, locked ranges and scope; the suspend list by status; the date check;
// the task-order picker's filter; the level boxes.
#include <cstdint>
#include <string>
#include <vector>

class Module;

class frmFirter409Rules {
public:
    static long HelpTopic(const Module& module);

    // List entries (Chinese literals, localised by the dialog). The summary list follows the
    // module the report gave (m_sSubID), the others g_sSubID.
    static std::vector<std::string> StatusEntries(const Module& module);
    static std::vector<std::string> SuspendEntries(const Module& module);
    static std::vector<std::string> ScopeEntries();
    static std::vector<std::string> SummaryEntries(const Module& reportModule);

    // What ShowBillType fixes for the module.
    struct BillType {
        bool changes = false; // false: both ranges and the scope stay as they are
        bool deptRangeOpen = true;
        bool unitRangeOpen = true;
        int scopeIndex = -1; // the forced scope entry (locked), -1 none
    };
    static BillType ShowBillType(const Module& module);

    // The suspend list after a status choice.
    struct SuspendState {
        bool enabled = true;
        bool clear = false;  // emptied (subcontract module)
        int forceIndex = -1; // set to this entry first, -1 leaves it
    };
    static SuspendState SuspendAfterStatus(const Module& module, int statusIndex);

    // The status list's index from the INI text outside the subcontract module: larger
    // values give the last entry, text that is no number entry 0.
    static int StatusIndexFromIni(const std::string& text, int count);

    static bool DatesInOrder(double begin, double end);
    static constexpr const char* kDateMessage = "起始日期不能大于截止日期!";

    // The query of scheme names saved in the other module under a fixed report id.
    static std::string OtherModulePlansQuery(const Module& module,
                                             const std::string& reportId = "409");

    // The task-order picker: bill type and filter by status and suspend entries, dates
    // "YYYY-MM-DD" and module.
    static std::string DestBillTransType(int statusIndex);
    static std::string TaskOrderFilter(const Module& module, int statusIndex, int suspendIndex,
                                       const std::string& beginDate, const std::string& endDate);
    static constexpr const char* kSubcontractLinkFilter =
        " ISNULL(ICSubContract.FCheckerID,0)>0 AND ICSubContract.FCancellation = 0 ";

    // The level boxes of the hidden grouping frame: the corrections of Change (numbers) and
    // Validate (the last one comparing texts). Values are the boxes' texts.
    static void CorrectLevels(std::string& begin, std::string& end, int maximum, bool asText);
};
