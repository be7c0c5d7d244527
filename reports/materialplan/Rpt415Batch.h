#pragma once
// The batch of the material consumption detail report, from Rpt415Batch.sql (built into the
// program): the plan lines of the chosen orders, set beside their live consumption entries,
// with names, units, plan-line, consumed and finished quantities and the sum rows; task orders
// under their workshops, or subcontract order lines under their processing units.
#include <cstdint>
#include <string>

class Rpt415Batch {
public:
    struct Inputs {
        std::string where;     // the orders' conditions (m_sWhere)
        std::string itemWhere; // the material range alone (m_sItemWhere), on alias item
        int32_t joinFlags = 0; // 1 product, 2 material, 4 workshop or processing unit
        bool subcontract = false;
        bool longNumber = true;
        std::string language; // the host context's "Language": CHS, CHT or EN
    };

    explicit Rpt415Batch(Inputs inputs) : m_in(std::move(inputs)) {}

    std::string BuildSql() const;

    // The file as built into the program.
    static const char* Text();

private:
    Inputs m_in;
};
