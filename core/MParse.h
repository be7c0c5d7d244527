#pragma once
// The parsed host context: a keyed collection filled from a context string, read by key.
#include <cstdint>
#include <string>

// Makes a new parsed context of the pairs of `PropsString` (keys without regard to case) and
// gives True. A key given twice raises 457 at that pair; the pairs before it stay parsed.
bool ParsePropsString(const std::string& PropsString);
// The value of PropKey in the last parsed context; a missing key raises 5, a call before any
// context was parsed raises 91.
std::string GetParsedValue(const std::string& PropKey);
// The parsed "UserID" as a whole number (a missing or non-numeric value raises).
int32_t GetUserID();
