#pragma once
// The batch of the kitting report, from Rpt542Batch.sql (built into the program): the chosen
// planned orders in priority order, the bill-of-material expansion of the suite's
// bill-of-material component, the stock, the two passes over the orders and the final select.
// Its rows go to the user's result table under the run's id (see RunId).
#include <cstdint>
#include <string>
#include <vector>

class Rpt542Batch {
public:
    struct Inputs {
        int32_t userId = 0;
        std::vector<int32_t> orderIds;  // the chosen orders' internal ids, in the list's order
        std::string runId;              // this run (RunId)
        std::string staleBefore;        // runs whose id sorts before this text are dropped
        std::string bomOpen;            // the expansion text of the bill-of-material component
    };

    explicit Rpt542Batch(Inputs inputs) : m_in(std::move(inputs)) {}

    // The whole batch. Raises when there is no order or a run id is not of RunId's shape.
    std::string BuildSql() const;

    // "  A1.FInterID in (101,102) " for the ids in their order (duplicates kept); "" for none.
    static std::string OrderCondition(const std::vector<int32_t>& ids);
    // The result table of a user: "MAResultDetail" and the id in decimal.
    static std::string ResultTable(int32_t userId);

    // A new run id: the local time to the millisecond (yyyymmddhhmmssfff), the process id and
    // a counter, so that ids sort by time and two runs never share one.
    static std::string NewRunId();
    // The run-id prefix of a day before now: runs older than that are dropped by a new run.
    static std::string StaleBefore(int days);
    // Whether the text has the shape of a run id (digits and "-" only, at most 40 characters).
    static bool IsRunId(const std::string& text);

    // The file as built into the program.
    static const char* Text();

private:
    Inputs m_in;
};
