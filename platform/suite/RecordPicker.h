#pragma once
// Shows the rows of a recordset in the modal lookup window and gives back the rows the user
// took, each as a NamedValues of all its fields; none when the user cancelled.
#include <memory>
#include <string>
#include <utility>
#include <vector>

class NamedValues;
class Recordset;

class RecordPicker {
public:
    struct Column {
        std::string field;
        std::string caption;
    };
    static std::vector<std::shared_ptr<NamedValues>> Pick(const std::string& title, Recordset& rows,
                                                          const std::vector<Column>& columns,
                                                          const std::string& searchText,
                                                          bool multiSelect);
    // The display text of a field value (dates as YYYY-MM-DD).
    static std::string CellText(const class Variant& value);
};
