// Bulk filling and reading of a Recordset, the path every query result takes: rows appended
// by a producer, then walked by a consumer and filtered the way the scheme reader does.
// Usage: recordset_bench [rows] [report rows]
//   query layout: rows (default 300000) of 20 fields (10 text, 5 double, 3 decimal(28,10),
//     2 integer) through AppendRow; append, walk, filter.
//   report layout: report rows (default 450000) of 47 fields (a third short texts of 5 to 30
//     bytes, the rest numbers, dates and flags, some of them Null), once through AppendRow and
//     once through AppendCells; append, walk, reading every cell.
// Each case runs in a child process, so that the peak memory printed is its own.
#include "platform/ado/Recordset.h"
#include "platform/ado/RecordsetCell.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// CPU time spent in the kernel so far (mostly handing out and clearing fresh memory).
double SystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

// Resident memory now, in MB.
double ResidentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Runs a case in a child process and prints its peak memory after its own lines.
void RunCase(const std::function<void()>& body) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        std::exit(2);
    }
    if (pid == 0) {
        body();
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("  (case failed)\n");
        return;
    }
    std::printf("  peak memory %ld MB\n", usage.ru_maxrss / 1024);
}

void QueryLayout(long rows) {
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

    std::printf("query layout, AppendRow: rows %ld x 20\n", rows);
    std::printf("  append %.3f s (%.0f ns/row; with building %.3f s)\n", appendSeconds,
                appendSeconds * 1e9 / static_cast<double>(rows), buildSeconds);
    std::printf("  walk %.3f s  filter %.3f s (%ld rows)  (check %.0f)\n", readSeconds,
                filterSeconds, matched, sum);
}

// The report layout: field j is text when j % 3 == 0, otherwise one of six other kinds.
constexpr int kReportFields = 47;
constexpr size_t kBatchRows = 1024; // rows built ahead of each timed stretch of appends

FieldType ReportFieldType(int j) {
    static const FieldType kOthers[] = {FieldType::Double,  FieldType::Decimal,
                                        FieldType::Integer, FieldType::SmallInt,
                                        FieldType::Date,    FieldType::Boolean};
    return j % 3 == 0 ? FieldType::Text : kOthers[(j - j / 3 - 1) % 6];
}

// Texts of 5 to 30 bytes, shared by all rows.
const std::vector<std::string>& TextPool() {
    static const std::vector<std::string> pool = [] {
        std::vector<std::string> texts;
        for (int i = 0; i < 4096; ++i) {
            std::string s = "T" + std::to_string(i) + "-";
            const size_t length = 5 + static_cast<size_t>(i * 7) % 26;
            while (s.size() < length) {
                s += static_cast<char>('a' + (s.size() * 13 + static_cast<size_t>(i)) % 26);
            }
            s.resize(length);
            texts.push_back(std::move(s));
        }
        return texts;
    }();
    return pool;
}

// The cell of row r, field j, as a typed producer holds it (already of the field's kind).
RecordsetCell ReportCell(long r, int j) {
    RecordsetCell c;
    if (j % 3 != 0 && (r + j) % 9 == 0) {
        c.type = VarType::Null;
        return c;
    }
    switch (ReportFieldType(j)) {
    case FieldType::Text: {
        const auto& pool = TextPool();
        c.type = VarType::String;
        c.s = pool[static_cast<size_t>(r * 31 + j * 17) % pool.size()];
        break;
    }
    case FieldType::Double:
        c.type = VarType::Double;
        c.d = static_cast<double>(r) * 0.5 + j;
        break;
    case FieldType::Decimal:
        c.type = VarType::Double;
        c.d = static_cast<double>(r % 10000) * 0.25; // already at the scale
        break;
    case FieldType::Integer:
        c.type = VarType::Long;
        c.i32 = static_cast<int32_t>(r * j);
        break;
    case FieldType::SmallInt:
        c.type = VarType::Integer;
        c.i16 = static_cast<int16_t>((r + j) % 30000);
        break;
    case FieldType::Date:
        c.type = VarType::Date;
        c.d = 45000.0 + static_cast<double>(r % 3650);
        break;
    case FieldType::Boolean:
        c.type = VarType::Boolean;
        c.b = (r + j) % 2 != 0;
        break;
    }
    return c;
}

Variant VariantOf(const RecordsetCell& c) {
    switch (c.type) {
    case VarType::String:
        return Variant(c.s);
    case VarType::Double:
        return Variant(c.d);
    case VarType::Date:
        return Variant::FromDate(c.d);
    case VarType::Long:
        return Variant(c.i32);
    case VarType::Integer:
        return Variant(c.i16);
    case VarType::Boolean:
        return Variant(c.b);
    default:
        return Variant::Null();
    }
}

void ReportLayout(long rows, bool throughCells) {
    Recordset rs;
    for (int j = 0; j < kReportFields; ++j) {
        const FieldType type = ReportFieldType(j);
        rs.Fields().Append("F" + std::to_string(j), type, type == FieldType::Text ? 255 : 0,
                           type == FieldType::Decimal ? 28 : 0,
                           type == FieldType::Decimal ? 10 : 0);
    }
    TextPool();
    const double residentBefore = ResidentMb();

    // Rows are built a batch at a time outside the timed appends, as a producer has them ready.
    const auto start = std::chrono::steady_clock::now();
    double appendSeconds = 0;
    double appendSystemSeconds = 0;
    std::vector<RecordsetCell> cells;
    std::vector<std::vector<Variant>> variantRows;
    for (long first = 0; first < rows; first += static_cast<long>(kBatchRows)) {
        const long end = std::min(rows, first + static_cast<long>(kBatchRows));
        cells.clear();
        variantRows.clear();
        for (long r = first; r < end; ++r) {
            if (throughCells) {
                for (int j = 0; j < kReportFields; ++j) {
                    cells.push_back(ReportCell(r, j));
                }
            } else {
                std::vector<Variant> row;
                row.reserve(kReportFields);
                for (int j = 0; j < kReportFields; ++j) {
                    row.push_back(VariantOf(ReportCell(r, j)));
                }
                variantRows.push_back(std::move(row));
            }
        }
        const double system = SystemSeconds();
        const auto t = std::chrono::steady_clock::now();
        if (throughCells) {
            for (size_t i = 0; i < cells.size(); i += kReportFields) {
                rs.AppendCells(&cells[i], kReportFields);
            }
        } else {
            for (auto& row : variantRows) {
                rs.AppendRow(std::move(row));
            }
        }
        appendSeconds += Seconds(t);
        appendSystemSeconds += SystemSeconds() - system;
    }
    const double buildSeconds = Seconds(start);
    cells = {};
    variantRows = {};
    const double held = ResidentMb() - residentBefore;

    auto walkStart = std::chrono::steady_clock::now();
    long walked = 0;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        ++walked;
    }
    const double walkSeconds = Seconds(walkStart);

    std::vector<std::shared_ptr<Field>> fields;
    for (int j = 0; j < kReportFields; ++j) {
        fields.push_back(rs.Fields().Item(static_cast<size_t>(j)));
    }
    const auto readStart = std::chrono::steady_clock::now();
    double check = 0;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        for (const auto& f : fields) {
            const Variant v = f->Value();
            if (const std::string* s = v.GetIfString()) {
                check += static_cast<double>(s->size());
            } else if (!v.IsNull()) {
                check += v.ToDouble();
            }
        }
    }
    const double readSeconds = Seconds(readStart);

    const double cellCount = static_cast<double>(rows) * kReportFields;
    std::printf("report layout, %s: rows %ld x %d (%.1f million cells)\n",
                throughCells ? "AppendCells" : "AppendRow", rows, kReportFields, cellCount / 1e6);
    std::printf("  append %.3f s (%.1f ns/cell; in the kernel %.3f s; with building %.3f s)\n",
                appendSeconds, appendSeconds * 1e9 / cellCount, appendSystemSeconds, buildSeconds);
    std::printf("  held %.0f MB (%.1f bytes/cell)\n", held, held * 1048576.0 / cellCount);
    std::printf("  walk %.3f s (%ld rows)  read every cell %.3f s  (check %.0f)\n", walkSeconds,
                walked, readSeconds, check);
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 300000;
    const long reportRows = argc > 2 ? std::atol(argv[2]) : 450000;
    RunCase([&] { QueryLayout(rows); });
    RunCase([&] { ReportLayout(reportRows, false); });
    RunCase([&] { ReportLayout(reportRows, true); });
    return 0;
}
