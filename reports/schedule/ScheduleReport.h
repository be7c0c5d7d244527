#pragma once
// The frame of the scheduling and progress reports (the production schedule, the monthly
// progress, the completion-report detail, the weekly plan completion rate) and of the
// consumption summary that follows them. On the common report frame it fixes what these
// reports share:
// - creation: `Result` "OK" False, the shared settings read; no default `ExtFirter`;
// - the members up to GetReportData, in the group's order, and no `Filter` member: the
//   criteria come only from the report's own dialog; then `GetRsBySql` and the two test hooks
//   for the classes whose row of the group's table has them;
// - `Property` from the group's table ("Name", "RptProperty", the merge keys of one report);
// - the run chain: GetReportData builds the title, lets messages through once and shows the
//   progress window; its activation shows "正在连接中间层服务器..." and runs QueryData, which
//   builds the header (BuildRequest), shows "正在从服务器读取数据...", clears `rs` and has
//   the middle tier's GetRptSchedule run the class's batch (BuildSql); the window is unloaded
//   on every path and the outcome goes into `Result` ("OK" True; or "OK" False with the
//   error's localised description);
// - reading the criteria: a run without criteria fails with error 91, and each kind of value
//   enters a batch in one checked form (texts quoted, whole numbers checked, dates as
//   'YYYYMMDD', which SQL Server reads the same under every date format).
#include "reports/frame/ReportObject.h"

#include <cstdint>
#include <string>
#include <utility>

class ScheduleReport : public ReportObject {
public:
    // The points in which the group's reports differ in the frame.
    struct Info {
        const char* className;   // "Rpt430"
        const char* displayName; // the display name, localised into "Name"
        int16_t rptProperty;
        int16_t megerType; // 0: "MegerType" and "MegerCol" not set
        int16_t megerCol;
        bool freeQuery; // has the member GetRsBySql
        bool testHooks; // has the members test_firter and Getdata
    };
    // The group's table; raises 5 for a class not in it.
    static const Info& InfoOf(const std::string& className);

    // Criteria readers (static so that batches and tests use them without a report). A
    // missing, Empty or Null value reads as "" or raises where a value is needed; every error
    // names the key.
    static std::string CriterionText(const NamedValues& criteria, const char* key);
    // A whole number (a Boolean counts 1 or 0); raises 13 for anything else.
    static int32_t CriterionLong(const NamedValues& criteria, const char* key);
    // True for True, a non-zero number or its text; raises 13 for other values.
    static bool CriterionBool(const NamedValues& criteria, const char* key);
    // The text as a quoted T-SQL literal, single quotes doubled.
    static std::string CriterionQuoted(const NamedValues& criteria, const char* key);
    // A "YYYY-MM-DD" date (as the dialogs write them) as the literal 'YYYYMMDD'; raises 13 for
    // any other text or an impossible date.
    static std::string CriterionDate(const NamedValues& criteria, const char* key);
    // A date text "YYYY-MM-DD" as 'YYYYMMDD'; raises 13 naming `what` otherwise.
    static std::string SqlDate(const std::string& text, const std::string& what);

protected:
    explicit ScheduleReport(const Info& info);

    void InitProperty(int32_t reportId) override;
    // The middle tier's GetRptSchedule with the class's batch.
    std::shared_ptr<Recordset> RequestData() override;
    // The class's batch for the current criteria.
    virtual std::string BuildSql() = 0;

    // The criteria of the run; raises 91 when no dialog has returned any.
    const NamedValues& RunCriteria() const;

public:
    // The test hooks of the classes that have them. test_firter makes criteria for a date
    // range from the database and adds any error's text to strReturn; this frame has none to
    // make (raises 438). Getdata runs the class's batch on the current criteria and writes
    // the outcome into them ("OK" True only with rows), not into `Result`; `rs` takes the rows.
    virtual void test_firter(double bDate, double eDate, std::string& strReturn);
    void Getdata();

protected:
    // Helpers of the test hooks. Two codes of the code-ordered rows at random places: the
    // lower one in the first half (sometimes the first row), the upper one in the second half
    // (sometimes the last row); raises 3021 when there are no rows.
    static std::pair<std::string, std::string> RandomCodeBounds(
        const std::shared_ptr<Recordset>& rows, const char* codeField);
    // A value of the first row; Empty when there is no row or no such field.
    static Variant FirstValue(const std::shared_ptr<Recordset>& rows, size_t field);

private:
    void DefineTestHooks();

    const Info& m_info;
};
