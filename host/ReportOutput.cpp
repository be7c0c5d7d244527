#include "host/ReportOutput.h"

#include "host/ReportCells.h"

#include "platform/automation/AutomationError.h"
#include "platform/tsql/native/ParallelRows.h"
#include "platform/ui/TerminalSafe.h"
#include "reports/frame/RecordText.h"
#include "reports/frame/TitleLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

// Next code point of UTF-8 text (invalid bytes count as one character each).
char32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    int length = byte < 0x80           ? 1
                 : (byte >> 5) == 0x6  ? 2
                 : (byte >> 4) == 0xE  ? 3
                 : (byte >> 3) == 0x1E ? 4
                                       : 1;
    if (i + static_cast<size_t>(length) > text.size()) {
        length = 1;
    }
    char32_t cp = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
    }
    i += static_cast<size_t>(length);
    return cp;
}

bool IsWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
           (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// A text as the table shows it on a terminal, which would act on a control character rather
// than show it (an escape sequence sets the window's title or clears the screen; a line break
// or tab breaks the table).
std::string TerminalText(std::string text) {
    return TerminalSafe::Value(std::move(text));
}

std::string Pad(const std::string& text, int width, bool right) {
    const int fill = std::max(0, width - ReportOutput::DisplayWidth(text));
    return right ? std::string(static_cast<size_t>(fill), ' ') + text
                 : text + std::string(static_cast<size_t>(fill), ' ');
}

std::string Centre(const std::string& text, int width) {
    const int fill = std::max(0, width - ReportOutput::DisplayWidth(text));
    return std::string(static_cast<size_t>(fill / 2), ' ') + text +
           std::string(static_cast<size_t>(fill - fill / 2), ' ');
}

// The most bytes a text takes as a CSV field.
constexpr size_t CsvFieldBound(size_t length) {
    return 2 * length + 2;
}

// A CSV field written at `at` (CsvFieldBound bytes of room): quoted, quotes doubled, when it
// holds a comma, quote or line break. Returns where it ends.
char* PutCsvField(char* at, std::string_view text) {
    bool plain = true;
    for (const char c : text) { // one pass, with no library call per byte
        plain &= c != ',' && c != '"' && c != '\r' && c != '\n';
    }
    if (plain) {
        if (!text.empty()) {
            std::memcpy(at, text.data(), text.size());
        }
        return at + text.size();
    }
    *at++ = '"';
    for (char c : text) {
        if (c == '"') {
            *at++ = '"';
        }
        *at++ = c;
    }
    *at++ = '"';
    return at;
}

void AppendCsvField(std::string& out, std::string_view text) {
    const size_t used = out.size();
    out.resize(used + CsvFieldBound(text.size()));
    out.resize(static_cast<size_t>(PutCsvField(out.data() + used, text) - out.data()));
}

// A JSON string, always UTF-8 that a strict reader takes: each byte of the text that is no
// UTF-8 (a stored text's, a file name's) is written as U+FFFD, the replacement character.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const size_t length = TerminalSafe::Utf8SequenceLength(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
            } else {
                out.append(text, i, length);
                i += length - 1;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

void WriteJsonValue(const Variant& value, std::ostream& out);

void WriteJsonObject(const NamedValues& record, std::ostream& out) {
    out << "{";
    for (long i = 0; i < record.Count(); ++i) {
        out << (i ? ", " : "") << JsonString(record.KeyAt(static_cast<size_t>(i))) << ": ";
        WriteJsonValue(record.ValueAt(static_cast<size_t>(i)), out);
    }
    out << "}";
}

void WriteJsonList(const ItemList& list, std::ostream& out) {
    out << "[";
    bool first = true;
    for (const Variant& item : list.Items()) {
        out << (first ? "" : ", ");
        first = false;
        WriteJsonValue(item, out);
    }
    out << "]";
}

void WriteJsonValue(const Variant& value, std::ostream& out) {
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
        out << "null";
        return;
    case VarType::Boolean:
        out << (value.ToBoolean() ? "true" : "false");
        return;
    case VarType::Integer:
    case VarType::Long:
        out << value.ToLong();
        return;
    case VarType::Double: {
        const double number = value.ToDouble();
        if (std::isfinite(number)) {
            out << ReportOutput::FullNumber(number);
        } else {
            out << "null";
        }
        return;
    }
    case VarType::Date:
    case VarType::String:
        out << JsonString(ReportOutput::PlainText(value));
        return;
    case VarType::Object:
        if (auto record = value.As<NamedValues>()) {
            WriteJsonObject(*record, out);
        } else if (auto list = value.As<ItemList>()) {
            WriteJsonList(*list, out);
        } else {
            out << "null";
        }
        return;
    }
}

bool IsNumericKind(const Variant& value) {
    switch (value.Type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
        return true;
    default:
        return false;
    }
}

// CSV text made in a buffer that only grows, so that it is written through a pointer with no
// check per byte: bytes [0, used) are the text.
struct CsvPiece {
    std::string bytes;
    size_t used = 0;
};

// The CSV lines of rows [first, last) appended to `out`. The cells are read a block of rows at a
// time, a field at a time (the recordset keeps them by field), and written from their kind and
// value as stored, with no Variant or string each.
void AppendCsvRows(const ReportSnapshot::Rows& rows, size_t first, size_t last, CsvPiece& out) {
    const size_t width = rows.fields.size();
    constexpr size_t kBlock = 128;
    constexpr size_t kNumber = 32; // FormatDateTime's and to_chars' room for a whole number
    std::vector<RecordsetCell> cells(width * kBlock);
    std::string text;
    char* at = out.bytes.data() + out.used;
    char* end = out.bytes.data() + out.bytes.size();
    // Room for `n` more bytes at `at`.
    auto room = [&](size_t n) {
        if (static_cast<size_t>(end - at) < n) {
            const size_t used = static_cast<size_t>(at - out.bytes.data());
            out.bytes.resize(std::max(out.bytes.size() * 2, used + n + 4096));
            at = out.bytes.data() + used;
            end = out.bytes.data() + out.bytes.size();
        }
    };
    for (size_t from = first; from < last; from += kBlock) {
        const size_t count = std::min(kBlock, last - from);
        for (size_t i = 0; i < width; ++i) {
            rows.rs->ReadCells(i, from, count, &cells[i * kBlock]);
        }
        for (size_t r = 0; r < count; ++r) {
            for (size_t i = 0; i < width; ++i) {
                const RecordsetCell& cell = cells[i * kBlock + r];
                switch (cell.type) {
                case VarType::String:
                    room(1 + CsvFieldBound(cell.s.size()));
                    break;
                case VarType::Boolean:
                    text = ReportOutput::PlainText(Variant(cell.b));
                    room(1 + CsvFieldBound(text.size()));
                    break;
                case VarType::Double:
                    room(1 + ReportOutput::kFullNumberRoom);
                    break;
                default:
                    room(1 + kNumber);
                }
                if (i) {
                    *at++ = ',';
                }
                switch (cell.type) {
                case VarType::Empty:
                case VarType::Null:
                    break;
                case VarType::String:
                    at = PutCsvField(at, cell.s);
                    break;
                case VarType::Double:
                    at += ReportOutput::FullNumber(cell.d, at);
                    break;
                case VarType::Integer:
                    at = std::to_chars(at, at + kNumber, cell.i16).ptr;
                    break;
                case VarType::Long:
                    at = std::to_chars(at, at + kNumber, cell.i32).ptr;
                    break;
                case VarType::Boolean:
                    at = PutCsvField(at, text);
                    break;
                case VarType::Date:
                    at += FormatDateTime(cell.d, *reinterpret_cast<char(*)[kNumber]>(at));
                    break;
                default:
                    break;
                }
            }
            room(2);
            *at++ = '\r';
            *at++ = '\n';
        }
    }
    out.used = static_cast<size_t>(at - out.bytes.data());
}

} // namespace

std::string ReportOutput::FixedPoint(double value, int decimals) {
    value = RoundDecimal(value, decimals);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, decimals), value);
    std::string text = buffer;
    if (text == "-0" || text.rfind("-0.", 0) == 0) {
        // No minus sign in front of a value that rounds to zero.
        bool zero = text.find_first_not_of("-0.") == std::string::npos;
        if (zero) {
            text.erase(0, 1);
        }
    }
    return text;
}

size_t ReportOutput::FullNumber(double value, char* out) {
    if (!std::isfinite(value)) {
        char text[32];
        const size_t length = FormatDouble(value, text); // no figure: "INF", "NAN"
        std::memcpy(out, text, length);
        return length;
    }
    if (value == 0) {
        *out = '0'; // "-0" would read as a figure of its own
        return 1;
    }
    // The shortest digits that read back as this number, in fixed notation: a number past
    // 2^53 with the digits of its whole value, as printf's "%.0f" writes them (and so the
    // table); the most a double takes so is about 330 characters (a subnormal's zeros).
    const auto written = std::to_chars(out, out + kFullNumberRoom, value, std::chars_format::fixed);
    return written.ec == std::errc() ? static_cast<size_t>(written.ptr - out) : 0;
}

std::string ReportOutput::FullNumber(double value) {
    char text[kFullNumberRoom];
    return std::string(text, FullNumber(value, text));
}

int ReportOutput::DisplayWidth(std::string_view text) {
    int width = 0;
    for (size_t i = 0; i < text.size();) {
        width += IsWide(NextCodePoint(text, i)) ? 2 : 1;
    }
    return width;
}

std::string ReportOutput::PlainText(const Variant& value) {
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Object:
        return "";
    case VarType::Date:
        return FormatDateTime(value.ToDate());
    case VarType::Double:
        return FormatDouble(value.ToDouble());
    default:
        return value.ToString();
    }
}

int ReportOutput::QuantityDecimals(const ColumnDescriptor& column, const ReportSnapshot& report,
                                   const ReportSnapshot::Rows& rows, size_t row, int fallback) {
    if (!column.qtyDecimalField.empty()) {
        const int field = rows.FieldIndex(column.qtyDecimalField);
        if (field >= 0) {
            try {
                const Variant places = rows.Value(row, static_cast<size_t>(field));
                if (!places.IsNull() && !places.IsEmpty()) {
                    return std::clamp(static_cast<int>(places.ToLong()), 0, 10);
                }
            } catch (const AutomationError&) {
            }
        }
    }
    if (report.rs) {
        const int field = rows.FieldIndex(column.colName);
        if (field >= 0) {
            auto info = report.rs->Fields().Item(static_cast<size_t>(field));
            if (info->Type() == FieldType::Integer || info->Type() == FieldType::SmallInt) {
                return 0;
            }
        }
    }
    return fallback;
}

std::string ReportOutput::CellText(const Variant& value, const ColumnDescriptor& column,
                                   int decimals) {
    if (value.IsNull() || value.IsEmpty() || value.IsObject()) {
        return "";
    }
    try {
        if (value.Type() == VarType::Date) {
            return FormatDateTime(value.ToDate());
        }
        if (column.colType == ColumnDescriptor::TypeQuantity && value.IsNumeric() &&
            value.Type() != VarType::Boolean) {
            return ReportOutput::FixedPoint(value.ToDouble(), decimals);
        }
        if (column.colType == ColumnDescriptor::TypePercent && IsNumericKind(value)) {
            return ReportOutput::FixedPoint(value.ToDouble(), 2);
        }
        if (column.colType == ColumnDescriptor::TypeRate && IsNumericKind(value)) {
            return ReportOutput::FixedPoint(value.ToDouble() * 100, 2) + "%";
        }
        if (column.colType == ColumnDescriptor::TypePlanDate && value.IsString()) {
            double serial = 0;
            if (TryParseDate(value.ToString(), serial)) {
                return FormatDateTime(serial);
            }
        }
        return PlainText(value);
    } catch (const AutomationError&) {
        return PlainText(value);
    }
}

void ReportOutput::WriteTable(const ReportSnapshot& report, std::ostream& out) {
    if (report.property) {
        const std::string name = RecordText(*report.property, "Name");
        if (!name.empty()) {
            out << TerminalText(name) << "\n";
        }
    }
    if (report.title) {
        for (const TitleLine& line : TitleLine::Ordered(*report.title)) {
            out << TerminalText(line.caption) << "\n";
        }
    }
    if (!report.header) {
        return;
    }
    const HeaderLayout layout = HeaderLayout::Build(*report.header);
    const ReportCells cells(report, layout);
    const auto& columns = layout.Columns();
    const size_t n = columns.size();
    if (n == 0) {
        return;
    }
    // Every text as a terminal shows it, its control characters escaped.
    std::vector<std::string> topTexts;
    for (const auto& cell : layout.TopRow()) {
        topTexts.push_back(TerminalText(cell.text));
    }
    std::vector<std::string> bottomTexts;
    for (const std::string& text : layout.BottomRow()) {
        bottomTexts.push_back(TerminalText(text));
    }
    auto rowTexts = [&](size_t row, std::vector<std::string>& texts, bool& sum) {
        cells.RowTexts(row, texts, sum);
        for (std::string& text : texts) {
            text = TerminalText(std::move(text));
        }
    };

    // A first pass over the rows for the widths; the second formats them again as it writes,
    // so that no copy of the rows or their texts is held.
    std::vector<std::string> texts;
    bool sum = false;
    std::vector<int> width(n, 1);
    for (size_t r = 0; r < cells.RowCount(); ++r) {
        rowTexts(r, texts, sum);
        for (size_t c = 0; c < n; ++c) {
            width[c] = std::max(width[c], DisplayWidth(texts[c]));
        }
    }
    for (size_t c = 0; c < n; ++c) {
        width[c] = std::max(width[c], DisplayWidth(bottomTexts[c]));
        const auto& cell = layout.CellOf(static_cast<int>(c));
        if (cell.span == 1) {
            width[c] = std::max(width[c], DisplayWidth(TerminalText(cell.text)));
        }
    }
    // A group caption wider than its columns widens its last column.
    for (size_t k = 0; k < layout.TopRow().size(); ++k) {
        const auto& cell = layout.TopRow()[k];
        if (cell.span < 2) {
            continue;
        }
        int total = 3 * (cell.span - 1);
        for (int c = cell.first; c < cell.first + cell.span; ++c) {
            total += width[static_cast<size_t>(c)];
        }
        const int need = DisplayWidth(topTexts[k]) - total;
        if (need > 0) {
            width[static_cast<size_t>(cell.first + cell.span - 1)] += need;
        }
    }
    auto spanWidth = [&](const HeaderLayout::TopCell& cell) {
        int total = 3 * (cell.span - 1);
        for (int c = cell.first; c < cell.first + cell.span; ++c) {
            total += width[static_cast<size_t>(c)];
        }
        return total;
    };
    auto rule = [&](char ch) {
        std::string line;
        for (size_t c = 0; c < n; ++c) {
            line += (c ? "-+-" : "") + std::string(static_cast<size_t>(width[c]), ch);
        }
        return line;
    };

    out << "\n";
    std::string top;
    for (size_t k = 0; k < layout.TopRow().size(); ++k) {
        const auto& cell = layout.TopRow()[k];
        top += (k ? " | " : "") + Centre(topTexts[k], spanWidth(cell));
    }
    out << top << "\n";
    if (layout.HasSecondRow()) {
        std::string second;
        for (size_t c = 0; c < n; ++c) {
            second += (c ? " | " : "") + Centre(bottomTexts[c], width[c]);
        }
        out << second << "\n";
    }
    out << rule('-') << "\n";
    bool previousSum = false;
    const size_t count = cells.RowCount();
    for (size_t r = 0; r < count; ++r) {
        rowTexts(r, texts, sum);
        if (sum && !previousSum && r > 0) {
            out << rule('-') << "\n";
        }
        std::string line;
        for (size_t c = 0; c < n; ++c) {
            line += (c ? " | " : "") + Pad(texts[c], width[c], cells.IsRightAligned(c));
        }
        // Trailing blanks of the last column are of no use on a terminal.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << "\n";
        if (sum && r + 1 < count && !cells.IsSumRow(r + 1)) {
            out << "\n";
        }
        previousSum = sum;
    }
}

void ReportOutput::WriteCsv(const ReportSnapshot& report, std::ostream& out) {
    const ReportSnapshot::Rows rows = report.ReadRows();
    std::string header;
    const size_t width = rows.fields.size();
    for (size_t i = 0; i < width; ++i) {
        if (i) {
            header += ',';
        }
        AppendCsvField(header, rows.fields[i]);
    }
    header += "\r\n";
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    // The rows are made into text in pieces, a round of pieces at once on the runner's threads
    // (the recordset is only read), and written in their order: making the text is most of
    // the time a result of many rows takes. A round is written while the next one is made (one
    // task writes the round before, the others make this one), so that two rounds are held at
    // a time. A round has a few pieces per thread, each taken by the next thread free: threads
    // that go at different speeds (or one that also writes) then wait little for each other
    // at the round's end.
    constexpr size_t kPiece = 512;
    constexpr size_t kPiecesPerThread = 4;
    const size_t total = rows.size();
    const size_t threads = tsql::native::ParallelRows::Threads(total);
    const size_t perRound = threads > 1 ? threads * kPiecesPerThread : 1;
    const size_t piece = threads > 1 ? kPiece : kPiece * kPiecesPerThread;
    std::vector<CsvPiece> pieces[2] = {std::vector<CsvPiece>(perRound),
                                       std::vector<CsvPiece>(perRound)};
    auto write = [&](const std::vector<CsvPiece>& round, size_t count) {
        for (size_t p = 0; p < count; ++p) {
            out.write(round[p].bytes.data(), static_cast<std::streamsize>(round[p].used));
        }
    };
    size_t round = 0;
    size_t previous = 0; // pieces of the round before, made and not yet written
    for (size_t first = 0; first < total; first += piece * perRound, ++round) {
        const size_t count = std::min(perRound, (total - first + piece - 1) / piece);
        std::vector<CsvPiece>& made = pieces[round % 2];
        const std::vector<CsvPiece>& before = pieces[(round + 1) % 2];
        tsql::native::ParallelRows::RunTasks(count + 1, total, [&](size_t task) {
            if (task == 0) {
                write(before, previous);
                return;
            }
            const size_t from = first + (task - 1) * piece;
            made[task - 1].used = 0;
            AppendCsvRows(rows, from, std::min(total, from + piece), made[task - 1]);
        });
        previous = count;
    }
    write(pieces[(round + 1) % 2], previous);
}

void ReportOutput::WriteJson(const ReportSnapshot& report, std::ostream& out) {
    out << "{\n  \"title\": ";
    if (report.title) {
        out << "[";
        bool first = true;
        for (const TitleLine& line : TitleLine::Ordered(*report.title)) {
            out << (first ? "" : ", ") << "{\"FCaption\": " << JsonString(line.caption)
                << ", \"FIndex\": " << line.index << "}";
            first = false;
        }
        out << "]";
    } else {
        out << "null";
    }
    out << ",\n  \"header\": ";
    if (report.header) {
        WriteJsonList(*report.header, out);
    } else {
        out << "null";
    }
    out << ",\n  \"property\": ";
    if (report.property) {
        WriteJsonObject(*report.property, out);
    } else {
        out << "null";
    }
    out << ",\n  \"rows\": [";
    const ReportSnapshot::Rows rows = report.ReadRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        rows.Seek(r);
        out << (r ? ",\n    " : "\n    ") << "{";
        for (size_t i = 0; i < rows.fields.size(); ++i) {
            out << (i ? ", " : "") << JsonString(rows.fields[i]) << ": ";
            WriteJsonValue(rows.rs->Value(i), out);
        }
        out << "}";
    }
    out << (rows.empty() ? "" : "\n  ")
        << "],\n  \"result\": {\"OK\": " << (report.ok ? "true" : "false")
        << ", \"Error\": " << JsonString(report.error) << "}\n}\n";
}
