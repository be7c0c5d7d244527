#include "platform/tsql/CsvWriter.h"

#include "platform/tsql/SqlText.h"

namespace tsql {

std::string CsvWriter::Quote(const std::string& text, bool quoteEmpty) {
    bool needs = (quoteEmpty && text.empty()) || text.find_first_of(",\"\r\n") != std::string::npos;
    if (!needs) {
        return text;
    }
    std::string r = "\"";
    for (char c : text) {
        if (c == '"') {
            r += '"';
        }
        r += c;
    }
    return r + "\"";
}

std::string CsvWriter::FormatValue(const Variant& value, const SqlType& type) {
    switch (value.Type()) {
    case VarType::Null:
    case VarType::Empty:
        return {};
    case VarType::Boolean:
        return value.ToBoolean() ? "1" : "0";
    case VarType::Integer:
    case VarType::Long:
        return std::to_string(value.ToLong());
    case VarType::Double:
        return SqlText::FormatNumber(value.ToDouble());
    case VarType::Date:
        return SqlText::FormatDate(SqlText::FromSerial(value.ToDate()));
    case VarType::String:
        return Quote(value.ToString(), true);
    default:
        (void)type;
        return Quote(value.DebugString(), true);
    }
}

void CsvWriter::Write(const ResultTable& table, std::ostream& out) {
    if (!table.hasResult) {
        return;
    }
    for (size_t i = 0; i < table.columns.size(); ++i) {
        out << (i ? "," : "") << Quote(table.columns[i].name, false);
    }
    out << "\n";
    for (const auto& row : table.rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            out << (i ? "," : "") << FormatValue(row[i], table.columns[i].type);
        }
        out << "\n";
    }
}

} // namespace tsql
