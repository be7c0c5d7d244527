// The last-used criteria file as one report run uses it, with a large file: the dialog reads its
// keys (twice, as loading and the scheme list do) and saves them on OK.
// Usage: ini_bench [megabytes] [value megabytes] (defaults 10 and 0): the file holds that many
// megabytes of other reports' sections, and one value of the second size (text a user pasted)
// in the report's own section, before its keys.
//   read:        32 reads of the report's section
//   save same:   the 16 keys saved again unchanged
//   save two:    the 16 keys saved with two of them changed (one rewrite)
//   one by one:  the 16 keys saved key by key, each changed (16 rewrites, the worst case)
#include "platform/files/IniStore.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

const char* const kKeys[] = {"BDate", "EDate",  "BItem",  "EItem",      "BPItem",    "EPItem",
                             "BCust", "ECust",  "BDept",  "EDept",      "BSuply",    "ESuply",
                             "cobSum", "CheckState", "CheckItemMode", "SuspendState"};

} // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 10;
    const double valueMegabytes = argc > 2 ? std::atof(argv[2]) : 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ini_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "NorvShopRpt.ini").string();
    {
        std::ofstream out(file, std::ios::binary);
        out << "[NorvShopRpt166]\n";
        if (valueMegabytes > 0) {
            out << "Pasted=" << std::string(static_cast<size_t>(valueMegabytes * 1024 * 1024), 'v')
                << "\n";
        }
        for (const char* key : kKeys) {
            out << key << "=0\n";
        }
        size_t size = 0;
        for (int s = 0; size < megabytes * 1024 * 1024; ++s) {
            std::string section = "\n[NorvplanRpt" + std::to_string(s) + "]\n";
            for (int k = 0; k < 40; ++k) {
                section += "Key" + std::to_string(k) + "=value " + std::to_string(s) + " " +
                           std::string(40, 'x') + "\n";
            }
            out << section;
            size += section.size();
        }
    }
    // As left by an earlier run.
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) - std::chrono::minutes(1));
    IniStore store;
    store.SetFileName(file);
    std::printf("file: %.1f MB\n", static_cast<double>(std::filesystem::file_size(file)) / 1e6);

    auto start = std::chrono::steady_clock::now();
    size_t found = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* key : kKeys) {
            found += store.ReadValue("NorvShopRpt166", key, "?") != "?";
        }
    }
    std::printf("read:       %9.1f ms (%zu of 32 found)\n", Milliseconds(start), found);

    std::vector<std::pair<std::string, std::string>> values;
    for (const char* key : kKeys) {
        values.emplace_back(key, "0");
    }
    start = std::chrono::steady_clock::now();
    store.WriteValues("NorvShopRpt166", values);
    std::printf("save same:  %9.1f ms\n", Milliseconds(start));

    values[0].second = "2026-01-01";
    values[1].second = "2026-12-31";
    start = std::chrono::steady_clock::now();
    store.WriteValues("NorvShopRpt166", values);
    std::printf("save two:   %9.1f ms\n", Milliseconds(start));

    start = std::chrono::steady_clock::now();
    for (const char* key : kKeys) {
        store.WriteValue("NorvShopRpt166", key, "1");
    }
    std::printf("one by one: %9.1f ms\n", Milliseconds(start));
    std::filesystem::remove_all(dir);
    return 0;
}
