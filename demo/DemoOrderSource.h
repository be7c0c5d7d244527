#pragma once
// Planned-order relations several steps deep for the order-source report. Runs after the rest
// of the demo database is written and only adds rows: above some of the planned orders that
// task orders were made from, one to three earlier planned orders (now and then two sources for
// one planned order), the earliest of each chain planned for a sales order line, a forecast
// line or nothing. It draws on a random stream of its own, so the rows written before it stay
// what they were.
#include <cstdint>

class DemoSqlWriter;

class DemoOrderSource {
public:
    explicit DemoOrderSource(uint64_t seed) : m_seed(seed) {}
    // Adds the planned orders and relations; returns the number of planned orders added.
    int Write(DemoSqlWriter& db) const;

private:
    uint64_t m_seed;
};
