#pragma once
// The rules of the production schedule's filter dialog that need no widgets: the groupings,
// the limit on planning cycles, the task-order lookups by number, and the smallest and
// largest values the middle tier puts in place of an empty bound.
#include <cstdint>
#include <string>
#include <vector>

namespace frmFilter430Rules {

// The grouping list in its order: texts and the codes returned as "SumMode".
struct Grouping {
    const char* text;
    int32_t code;
};
const std::vector<Grouping>& Groupings();

// Whether a range of that many planning cycles may be shown (at most 90).
bool CycleCountAllowed(int32_t count);

// The query of the id of the uncancelled task order with that number (quoted as typed).
std::string TaskOrderIdQuery(const std::string& billNo);
// The query of a task order's number by its id.
std::string TaskOrderNumberQuery(int32_t interId);
// The list picker's filter: released, uncancelled task orders of type 85.
const char* TaskOrderPickerFilter();

// What the middle tier's GetMinValue and GetMaxValue are asked for an empty bound.
struct BoundSource {
    int32_t kind;
    const char* field;
    const char* condition;
};
BoundSource TaskOrderBounds();  // kind 0: FInterID of uncancelled task orders
BoundSource ProductBounds();    // kind 4: FNumber of items with FErpClsID 2
BoundSource DepartmentBounds(); // kind 2: FNumber of departments

} // namespace frmFilter430Rules
