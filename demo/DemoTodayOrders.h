#pragma once
// Orders of today in a finished demo database, so that a report's first run with its default
// criteria (today in every date range) shows rows: a few task orders that the generator made,
// released and closed ones, copied whole (order, plan lines, completion reports, issues,
// receipts, scrap and consumption) under new ids and bill numbers, every date of the copies
// set to today. The copies
// keep every figure of their originals, so the database still reconciles. Only the generator's
// own rows are read; none is changed.
#include <cstdint>
#include <string>

class DemoTodayOrders {
public:
    // Adds the orders to the database file at `path` in one transaction, dated `today`
    // ('YYYY-MM-DD'); the choice of orders follows `seed`. Returns how many orders were added.
    // Raises std::runtime_error when the file cannot be changed.
    static int Add(const std::string& path, uint64_t seed, const std::string& today);
    // Today's date on this machine, as Add takes it.
    static std::string Today();
};
