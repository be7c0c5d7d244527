#pragma once
// `norvshop demo create PATH [--orders N] [--seed S]`: writes the demo database.
#include <iosfwd>
#include <string>
#include <vector>

// `args` are the words after "demo". Returns the process exit status.
int RunDemoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
