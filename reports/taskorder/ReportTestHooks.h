#pragma once
// The unattended run of the issue-variance and execution-detail reports: criteria with
// random but existing item codes and the whole task-order number range, read from the
// database through the middle tier.
#include "platform/automation/NamedValues.h"

#include <memory>

namespace ReportTestHooks {

enum class Report { IssueVariance, ExecutionDetail };

// New criteria for the report: "BItemNumber", "EItemNumber", "BBill", "EBill", then the
// report's own keys (see the report classes). Errors reach the caller.
std::shared_ptr<NamedValues> RandomCriteria(Report report, double bDate, double eDate);

} // namespace ReportTestHooks
