#pragma once
// What the work-in-process report (Rpt409) and the material consumption detail (Rpt415) share:
// the set-up of their filter dialog and the first five title lines. The lines after these
// differ between the two reports.
#include "reports/frame/FilterDialog.h"
#include "reports/frame/TitleBuilder.h"

#include <string>

namespace WipReportKit {

// Reads the host context and hands its module (trimmed, upper case) to the dialog; a
// work-in-process dialog gets the status value 1 and no grouping. Returns the module.
std::string PrepareFilterDialog(FilterDialog& dialog);

// Title lines 0 to 4: the start and end date, the material and product code ranges and the
// work-in-process scope ("CheckMode").
void AddLeadingTitleLines(TitleBuilder& title);

} // namespace WipReportKit
