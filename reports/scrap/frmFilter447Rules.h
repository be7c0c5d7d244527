#pragma once
// The rules of the scrap statistics filter dialog that need no widgets: the module's help
// topic and list entries, the ranges and scope it locks, the suspension list after a status
// choice, stored list indexes, the other module's schemes, the task-order picker's filter,
// and the stored scheme rows a save keeps.
#include <set>
#include <string>
#include <vector>

class Module;

class frmFilter447Rules {
public:
    static long HelpTopic(const Module& module);

    // List entries (Chinese literals, localised by the dialog).
    static std::vector<std::string> StatusEntries(const Module& module);
    static std::vector<std::string> SuspendEntries();
    static std::vector<std::string> ScopeEntries();

    // What the module locks when the dialog has loaded.
    struct BillType {
        bool changes = false;       // false: ranges, scope and suspension stay free
        bool deptRangeOpen = true;
        bool unitRangeOpen = true;
        int scopeIndex = -1;        // the forced scope entry (locked)
        bool clearSuspend = false;  // the suspension list emptied and locked
    };
    static BillType ShowBillType(const Module& module);

    // The suspension list after a status choice.
    struct SuspendState {
        bool enabled = true;
        int forceIndex = -1; // set to this entry first, -1 leaves it
    };
    static SuspendState SuspendAfterStatus(const Module& module, int statusIndex);

    // The status index from the INI outside the subcontract module: above the last entry
    // gives the last, text that is no number the first.
    static int StatusIndexFromIni(const std::string& text, int count);

    // The names of the schemes of this report saved in the other module.
    static std::string OtherModulePlansQuery(const Module& module);

    // The task-order picker: bill type and filter by the status, suspension and scope lists.
    static std::string DestBillTransType(int statusIndex);
    static std::string TaskOrderFilter(int statusIndex, int suspendIndex, int scopeIndex);
    static constexpr const char* kSubcontractLinkFilter =
        " ISNULL(ICSubContract.FCheckerID,0)>0 AND ICSubContract.FCancellation = 0 ";

    // Saving a scheme replaces all its stored rows: the stored keys that this module does
    // not write (the other module's), which the save carries over unchanged.
    static std::vector<std::string> KeysToKeep(const std::vector<std::string>& storedKeys,
                                               const std::set<std::string>& writtenKeys);
};
