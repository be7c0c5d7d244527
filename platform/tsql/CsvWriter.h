#pragma once
// Writes a result set as CSV the way tsqlrun prints it: a header line of field names, RFC 4180
// quoting, NULL as an empty unquoted field, an empty text as "", numbers in plain decimal
// notation, dates as "YYYY-MM-DD HH:MM:SS.mmm".
#include <ostream>
#include <string>

#include "platform/tsql/ResultTable.h"

namespace tsql {

class CsvWriter {
public:
    // Nothing at all when the batch sent no result set.
    static void Write(const ResultTable& table, std::ostream& out);
    static std::string FormatValue(const Variant& value, const SqlType& type);
    static std::string Quote(const std::string& text, bool quoteEmpty);
};

} // namespace tsql
