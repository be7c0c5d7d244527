#pragma once
// The rules of the work-in-process filter dialog, apart from its widgets: the module's
// wording, help topic, list entries, locked ranges and scope; the suspend list by status;
// the date check; the INI and scheme keys; the task-order picker's filter; the level boxes.
#include <cstdint>
#include <string>
#include <vector>

class frmFirter409Rules {
public:
    enum class Module { Subcontract, TaskOrders, Other };
    // "SUBC" in any letter case; "CJ" and "REPM" task orders; anything else.
    static Module ModuleOf(const std::string& subId);
    static bool IsSubcontract(const std::string& subId);

    static std::string OrderLabel(const std::string& subId);
    static long HelpTopic(const std::string& subId);

    // List entries (Chinese literals, localised by the dialog). The summary list follows the
    // module the report gave (m_sSubID), the others g_sSubID.
    static std::vector<std::string> StatusEntries(const std::string& subId);
    static std::vector<std::string> SuspendEntries(const std::string& subId);
    static std::vector<std::string> ScopeEntries();
    static std::vector<std::string> SummaryEntries(const std::string& reportSubId);

    // What ShowBillType fixes for the module.
    struct BillType {
        bool changes = false; // false: both ranges and the scope stay as they are
        bool deptRangeOpen = true;
        bool unitRangeOpen = true;
        int scopeIndex = -1; // the forced scope entry (locked), -1 none
    };
    static BillType ShowBillType(const std::string& subId);

    // The suspend list after a status choice.
    struct SuspendState {
        bool enabled = true;
        bool clear = false;  // emptied (subcontract module)
        int forceIndex = -1; // set to this entry first, -1 leaves it
    };
    static SuspendState SuspendAfterStatus(const std::string& subId, int statusIndex);

    // The status list's index from the INI text outside the subcontract module: larger
    // values give the last entry, text that is no number entry 0.
    static int StatusIndexFromIni(const std::string& text, int count);
    // A stored list index: true with the index when the list has it (-1 clears the choice).
    static bool ListIndexFrom(const std::string& text, int count, int& index);

    static bool DatesInOrder(double begin, double end);
    static constexpr const char* kDateMessage = "起始日期不能大于截止日期!";

    // INI keys in the order they are written on close.
    static const std::vector<std::string>& IniKeys();
    // Criteria record keys in the order OK writes them ("OK" first).
    static const std::vector<std::string>& ResultKeys();

    // Scheme rows: what a row holds and its key in this module ("" when the module has none).
    enum class SchemeField {
        BeginDate,
        EndDate,
        Code0,
        Code1,
        Code2,
        Code3,
        Code4,
        Code5,
        Code6,
        Code7,
        Code8,
        Code9,
        Status,
        Suspend,
        Summary,
        System
    };
    struct SchemeRow {
        SchemeField field;
        std::string key;
    };
    static std::vector<SchemeRow> SchemeRows(const std::string& subId);
    // The "System" value of a scheme: "SUBC" or "CJ".
    static std::string SystemValue(const std::string& subId);
    // The query of scheme names saved in the other module (always report 409).
    static std::string OtherModulePlansQuery(const std::string& subId);

    // The task-order picker: bill type and filter by status and suspend entries, dates
    // "YYYY-MM-DD" and module.
    static std::string DestBillTransType(int statusIndex);
    static std::string TaskOrderFilter(const std::string& subId, int statusIndex, int suspendIndex,
                                       const std::string& beginDate, const std::string& endDate);
    static std::string OrderTypeCondition(const std::string& subId);
    static std::string BillNumberQuery(bool subcontract, int32_t interId);
    static constexpr const char* kSubcontractLinkFilter =
        " ISNULL(ICSubContract.FCheckerID,0)>0 AND ICSubContract.FCancellation = 0 ";

    // The base-data lookup of a code box (not the order boxes 4 and 5).
    struct Lookup {
        int32_t kind = 4;
        std::string extra;
    };
    static Lookup LookupFor(int index);

    // The level boxes of the hidden grouping frame: the corrections of Change (numbers) and
    // Validate (the last one comparing texts). Values are the boxes' texts.
    static void CorrectLevels(std::string& begin, std::string& end, int maximum, bool asText);
};
