#pragma once
// Bills of material for kitting, added to the demo's bills after everything else is written:
// deeper bills (a semi-finished part inside another, so a product's bill reaches a third
// level), a component used twice in one bill (on two lines of the product's bill, and once
// more below one of its parts), and a component line with zero usage. It draws from its own
// random stream (the demo seed and a constant) and only adds bill lines: no row written
// before changes. The demo's clerk gets the right to view task orders, which kitting asks.
#include <cstdint>

class DemoSqlWriter;

class DemoBom {
public:
    DemoBom(DemoSqlWriter& db, uint64_t seed);
    // Adds the lines; returns how many.
    int Build();

    // The constant mixed into the demo seed for this stream.
    static constexpr uint64_t kSeedMix = 0x6b17'5420'bd3e'0542ULL;

private:
    DemoSqlWriter& m_db;
    uint64_t m_seed;
};
