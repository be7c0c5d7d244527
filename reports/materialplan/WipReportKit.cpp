/*
 * Shared set-up for the work-in-process and consumption reports. PrepareFilterDialog passes the
 * module from the host context to the dialog, and AddLeadingTitleLines writes title places 0 to 4,
 * which each report continues from 5.
 */
#include "reports/materialplan/WipReportKit.h"

#include "core/MMTS.h"
#include "core/MParse.h"
#include "reports/materialplan/frmFirter409.h"

namespace WipReportKit {

std::string PrepareFilterDialog(FilterDialog& dialog) {
    // The context string is parsed first, because GetParsedValue reads from that parse.
    ParsePropsString(GetPropsString());
    const std::string subId = UpperAscii(TrimText(GetParsedValue("SUBID")));
    dialog.SetSubID(subId);
    // Other dialogs receive only the module.
    if (auto* form = dynamic_cast<frmFirter409*>(&dialog)) {
        form->SetStatusValue(1);
        form->SetNeedGroup(false);
    }
    return subId;
}

void AddLeadingTitleLines(TitleBuilder& title) {
    const double mode = title.Choice("CheckMode");
    title.Line("制单起始日期：", title.Text("BDate"), 0);
    title.Line("截止日期：", title.Text("EDate"), 1);
    title.Range("物料代码范围：", "BItemNumber", "EItemNumber", "所有物料", 2);
    title.Range("产品代码范围：", "BPItemNumber", "EPItemNumber", "所有产品", 3);
    // CheckMode 1 and 2 pick the internal and external labels; any other value, including 0, gives
    // all work in process.
    title.Line("在制品范围：",
               LocalizeText(mode == 1   ? "内部在制品"
                            : mode == 2 ? "外部在制品"
                                        : "所有在制品"),
               4);
}

} // namespace WipReportKit
