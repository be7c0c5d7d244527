#pragma once
// The three title lines that the monthly progress (Rpt437) and the weekly completion rate
// (Rpt600) share: statistics date, product range and workshop range.
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"

#include <memory>

namespace ProgressTitle {

// "统计日期：" with "dtpStat", then the product and workshop ranges ("所有产品" and
// "所有生产车间" when both bounds are empty text; blanks count as a bound).
std::shared_ptr<ItemList> Lines(const NamedValues& criteria);

} // namespace ProgressTitle
