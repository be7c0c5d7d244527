#pragma once
// The batch of the consumption summary (Rpt433Batch.sql, built into the program) filled for
// one run: the criteria become the scope, the key column, the date range and the clauses of
// tied lines, untied lines and the material range, every value taken from the criteria written
// as a quoted literal.
#include "platform/automation/NamedValues.h"

#include <cstdint>
#include <string>

class Rpt433Batch {
public:
    struct Inputs {
        int32_t scope = 0; // cboStock: 0 both, 1 tied, 2 untied, other none
        std::string bDate, eDate; // 'YYYYMMDD'
        std::string tiedFrom, tiedWhere, freeFrom, freeWhere, itemWhere;
        bool keyMaterial = false; // the key column: the material code (scope 2) or the product's
    };

    // The criteria read into inputs; codes compare on FNumber or, with short codes, on
    // FShortNumber. Raises 13 naming a key whose value is missing or not of its form.
    static Inputs InputsOf(const NamedValues& criteria, bool longNumber);
    // The batch for the inputs, with the labels of the subtotal and total rows.
    static std::string Build(const Inputs& inputs);
    // The file as built into the program.
    static const char* Text();
};
