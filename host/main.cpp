// norvshop: the report host. Creates a report by its ProgID, runs it and prints the result.
#include "demo/DemoCommand.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::ostream& out) {
    out << "usage: norvshop run PROGID [options]\n"
           "       norvshop list\n"
           "       norvshop demo create PATH [--orders N] [--seed S]\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        PrintUsage(std::cout);
        return argc < 2 ? 2 : 0;
    }
    if (std::string(argv[1]) == "demo") {
        return RunDemoCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    }
    std::cerr << "norvshop: unknown command '" << argv[1] << "'\n";
    PrintUsage(std::cerr);
    return 2;
}
