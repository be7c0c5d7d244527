#include "reports/schedule/ProgressTitle.h"

#include "reports/frame/TitleBuilder.h"

namespace ProgressTitle {

std::shared_ptr<ItemList> Lines(const NamedValues& criteria) {
    TitleBuilder title(criteria);
    title.Line("统计日期：", title.Text("dtpStat"), 0);
    title.Range("产品代码范围：", "BItem", "EItem", "所有产品", 1);
    title.Range("生产车间范围：", "BDept", "EDept", "所有生产车间", 2);
    return title.Lines();
}

} // namespace ProgressTitle
