#pragma once
// The scrap reasons and reclassification bills of the demo database, added to the finished
// database file after everything else, from a random stream of their own: a reason whose code
// and name hold an apostrophe, and scrap bills that move part of an existing scrap entry to
// another reason (or to none) by one entry taking the part off the old reason and one putting
// it on the new. Every plan line's scrapped quantity stays what the other bills made it, and
// no row written before changes.
#include <cstdint>
#include <string>

// Adds the rows to the database file at `path`; returns the number of rows written. Raises
// std::runtime_error when the file cannot be read or written.
int64_t AddDemoScrap(const std::string& path, uint64_t seed);
