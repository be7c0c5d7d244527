#pragma once
// The batch of the production schedule (Rpt430Batch.sql, built into the program) filled for
// one run: the criteria become SET lines of the batch's variables, each value checked (the
// grouping 1 to 3, whole numbers for the cycles and task-order ids, codes as quoted literals).
#include "platform/automation/NamedValues.h"

#include <cstdint>
#include <string>

class Rpt430Batch {
public:
    struct Inputs {
        int32_t sumMode = 2; // 1 task order, 2 department, 3 product
        bool displayUnLocked = true;
        int32_t startCycleSeq = 0;
        int32_t endCycleSeq = 0;
        std::string bDept, eDept, bItem, eItem; // code bounds (FNumber), never empty
        int32_t bCust = 0, eCust = 0;           // task-order ids
    };

    // The criteria record's keys read into inputs; raises 13 naming the key of a value that
    // is missing or not of its form.
    static Inputs InputsOf(const NamedValues& criteria);
    // The batch for the inputs.
    static std::string Build(const Inputs& inputs);
    // The SET lines that give the batch's variables the inputs.
    static std::string CriteriaLines(const Inputs& inputs);
    // The file as built into the program.
    static const char* Text();
};
