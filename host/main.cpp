// norvshop: the report host. Creates a report by its ProgID, runs it and prints the result.
#include "demo/DemoCommand.h"
#include "host/HostMain.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "demo") {
        return RunDemoCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                              std::cerr);
    }
    return HostMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
