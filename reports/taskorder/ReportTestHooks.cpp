#include "reports/taskorder/ReportTestHooks.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/ado/Recordset.h"

#include <chrono>
#include <random>

namespace ReportTestHooks {
namespace {

// A generator seeded from the clock, drawing single-precision numbers in [0, 1).
class ClockRandom {
public:
    ClockRandom()
        : m_engine(static_cast<std::mt19937::result_type>(
              std::chrono::steady_clock::now().time_since_epoch().count())) {}
    float Next() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(m_engine); }

private:
    std::mt19937 m_engine;
};

long HalfSteps(long count, float r) {
    return static_cast<long>(RoundHalfEven(static_cast<double>(count) / 2 * r));
}

std::shared_ptr<Recordset> Query(const std::string& sql) {
    std::shared_ptr<Recordset> rows = MiddleTier::Getdata(sql);
    if (!rows) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    return rows;
}

} // namespace

std::shared_ptr<NamedValues> RandomCriteria(Report report, double bDate, double eDate) {
    if (report == Report::ExecutionDetail) {
        g_bLongNumber = true;
    }
    auto criteria = std::make_shared<NamedValues>();
    std::shared_ptr<Recordset> items = Query("Select * from t_icitem order by fnumber");
    const std::string field = g_bLongNumber ? "FNumber" : "FShortNumber";

    // First item: somewhere in the first half, now and then the very first.
    {
        ClockRandom random;
        items->MoveFirst();
        const long n = items->RecordCount();
        items->Move(HalfSteps(n, random.Next()) + 1);
        const float r1 = random.Next();
        const float r2 = random.Next();
        if (r1 > 0.3f && r2 < 0.6f) {
            items->MoveFirst();
        }
        criteria->SetValue("BItemNumber", items->Value(field));
    }
    // Last item: somewhere in the second half, now and then the very last.
    {
        ClockRandom random;
        items->MoveFirst();
        long n = items->RecordCount();
        items->Move(static_cast<long>(RoundHalfEven(static_cast<double>(n) / 2)));
        n = items->RecordCount();
        if (!items->IsEOF()) {
            items->Move(HalfSteps(n, random.Next()) + 1);
        }
        if (items->IsEOF()) {
            items->MoveLast();
        }
        const float r1 = random.Next();
        const float r2 = random.Next();
        if (r1 > 0.3f && r2 < 0.6f) {
            items->MoveLast();
        }
        criteria->SetValue("EItemNumber", items->Value(field));
    }
    items.reset();

    std::shared_ptr<Recordset> bills =
        Query("Select max(FBillNo) as maxNumber,min(FBillNo) as minNumber from Icmo ");
    criteria->SetValue("BBill", bills->Value("minNumber"));
    criteria->SetValue("EBill", bills->Value("maxNumber"));

    if (report == Report::ExecutionDetail) {
        criteria->SetValue("FOrderType", LocalizeText("全部"));
    }
    criteria->SetValue("Bdate", Variant::FromDate(bDate));
    criteria->SetValue("EDate", Variant::FromDate(eDate));
    if (report == Report::IssueVariance) {
        criteria->SetValue("Bper", "");
        criteria->SetValue("Eper", "");
    }
    criteria->SetValue("OK", true);
    criteria->SetValue("Error", "");
    if (report == Report::ExecutionDetail) {
        criteria->SetValue("bLongNumber", g_bLongNumber);
    }
    return criteria;
}

} // namespace ReportTestHooks
