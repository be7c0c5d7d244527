#pragma once
// The rules the demo database's figures keep (what a plan line issued, scrapped and holds in
// process adds up; orders, reports and receipts agree), checked on a finished file.
#include <string>
#include <vector>

struct DemoRule {
    const char* what;
    const char* sql; // counts the rows that break the rule
};

// Every rule, in the order they are checked.
const std::vector<DemoRule>& DemoReconciliationRules();
// Runs every rule on the database file: one line ("rule: n rows") per rule broken, none when
// the figures reconcile. A file or query that cannot be read raises std::runtime_error.
std::vector<std::string> CheckDemoFigures(const std::string& path);
