// Bulk filling and reading of a Recordset, the path every query result takes: rows appended
// by a producer, then walked by a consumer and filtered the way the scheme reader does.
// Usage: recordset_bench [rows]   (default 300000; 20 fields: 10 text, 5 double,
// 3 decimal(28,10), 2 integer). Prints the time of each phase and the peak memory.
#include "platform/ado/Recordset.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 300000;
    Recordset rs;
    for (int i = 0; i < 10; ++i) {
        rs.Fields().Append("FText" + std::to_string(i), FieldType::Text, 255);
    }
    for (int i = 0; i < 5; ++i) {
        rs.Fields().Append("FQty" + std::to_string(i), FieldType::Double);
    }
    for (int i = 0; i < 3; ++i) {
        rs.Fields().Append("FAmount" + std::to_string(i), FieldType::Decimal, 0, 28, 10);
    }
    for (int i = 0; i < 2; ++i) {
        rs.Fields().Append("FSumSort" + std::to_string(i), FieldType::Integer);
    }
    rs.Open();

    // Rows are built outside the timed append, as a producer has them ready.
    auto start = std::chrono::steady_clock::now();
    double appendSeconds = 0;
    for (long r = 0; r < rows; ++r) {
        std::vector<Variant> row;
        row.reserve(20);
        for (int i = 0; i < 10; ++i) {
            row.emplace_back("ITEM-" + std::to_string(r % 5000));
        }
        for (int i = 0; i < 5; ++i) {
            row.emplace_back(r * 1.1);
        }
        for (int i = 0; i < 3; ++i) {
            row.emplace_back(r * 0.37); // needs rounding to the scale
        }
        for (int i = 0; i < 2; ++i) {
            row.emplace_back(static_cast<int32_t>(r % 3));
        }
        const auto t = std::chrono::steady_clock::now();
        rs.AppendRow(std::move(row));
        appendSeconds += Seconds(t);
    }
    const double buildSeconds = Seconds(start);

    start = std::chrono::steady_clock::now();
    double sum = 0;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        sum += rs.Value(size_t(15)).ToDouble();
    }
    const double readSeconds = Seconds(start);

    start = std::chrono::steady_clock::now();
    rs.SetFilter("FText0='ITEM-42'");
    const long matched = rs.RecordCount();
    const double filterSeconds = Seconds(start);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows %ld  append %.3f s (%.0f ns/row; with building %.3f s)\n", rows,
                appendSeconds, appendSeconds * 1e9 / static_cast<double>(rows), buildSeconds);
    std::printf("walk %.3f s  filter %.3f s (%ld rows)  peak memory %ld MB  (check %.0f)\n",
                readSeconds, filterSeconds, matched, usage.ru_maxrss / 1024, sum);
    return 0;
}
