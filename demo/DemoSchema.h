#pragma once
// The DDL of the demo production database (the text of demo/schema.sql, built in).
#include <string>

const std::string& DemoSchemaSql();
