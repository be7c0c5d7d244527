#pragma once
// A value of a result set as the recordset gets it: the declared type of its column decides
// the kind (a smallint an Integer, an int a Long, a decimal a Double, a datetime text a Date),
// and a value stored in another form than its column's keeps its own.
#include <string>

#include "platform/ado/RecordsetCell.h"
#include "platform/automation/Variant.h"
#include "platform/tsql/SqlType.h"
#include "platform/tsql/SqlValue.h"

namespace tsql {

class ResultValue {
public:
    static Variant ToVariant(const SqlValue& v, const SqlType& type);
    // The same as a cell for the recordset's fast path; a text made here is kept in
    // `scratch` (one per cell of a row), which must live until the cell is appended.
    static RecordsetCell ToCell(const SqlValue& v, const SqlType& type, std::string& scratch);
};

} // namespace tsql
