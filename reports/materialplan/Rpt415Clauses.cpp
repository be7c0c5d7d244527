/*
 * Turns the consumption-detail criteria into SQL condition text. Each code range becomes quoted >=
 * and <= conditions, list selections become fixed status, suspend and order-type fragments, and
 * the two dates become day-level comparisons on an order date. Build joins them in one fixed order
 * and records the join that each non-empty range's alias needs.
 */
#include "reports/materialplan/Rpt415Clauses.h"

#include "core/MRpt.h"

namespace {

// Line breaks between condition groups only lay out the batch text; SQL reads them as whitespace.
constexpr const char* CRLF = "\r\n";

// Empty or null criteria count as 0, which picks the default branch of each condition builder.
double NumberOf(const Variant& value) {
    if (value.IsEmpty() || value.IsNull()) {
        return 0;
    }
    return value.ToDouble();
}

// Codes are trimmed before comparing; empty or null gives an empty string, which Range skips.
std::string TextOf(const Variant& value) {
    return value.IsEmpty() || value.IsNull() ? std::string() : TrimText(value.ToString());
}

// The date as the batch compares it: "YYYY-MM-DD".
std::string DateOf(const Variant& value) {
    // Text is parsed and other values are converted as dates; both become a day serial formatted
    // "YYYY-MM-DD".
    const double serial = value.IsString() ? ParseDate(TrimText(value.ToString())) : value.ToDate();
    return FormatDateYMD(serial);
}

// " AND prefix>='begin'" and " AND prefix<='end'", each only when given.
std::string Range(const std::string& prefix, const std::string& begin, const std::string& end) {
    // Example: prefix "item.FNumber", begin "A'1" and end "" give " AND item.FNumber>='A''1'".
    std::string text;
    if (!begin.empty()) {
        text += " AND " + prefix + ">='" + SqlQuote(begin) + "'";
    }
    if (!end.empty()) {
        text += " AND " + prefix + "<='" + SqlQuote(end) + "'";
    }
    return text;
}

} // namespace

std::string Rpt415Clauses::StatusCondition(const Variant& checkState, bool subcontract) {
    // Every branch excludes cancelled orders. State 0 and any unknown value take the default
    // FStatus IN (1,2,3).
    const double state = NumberOf(checkState);
    if (state == 1) {
        return subcontract ? " AND icmo.FStatus >0 AND icmoEntry.FMrpClosed<>1 And icmo.FCancelLation=0   "
                           : " AND icmo.FStatus in (1,2) And icmo.FCancelLation=0   ";
    }
    if (state == 2) {
        return subcontract ? " AND icmoEntry.FMrpClosed =1 And icmo.FCancelLation=0 "
                           : " AND icmo.FStatus =3 And icmo.FCancelLation=0 ";
    }
    return " AND icmo.FStatus IN (1,2,3) And icmo.FCancelLation=0 ";
}

std::string Rpt415Clauses::SuspendCondition(const Variant& suspendState) {
    // State 0 and any other value add no condition, so every suspend flag passes.
    const double state = NumberOf(suspendState);
    if (state == 1) {
        return " AND icmo.FSuspend=1 ";
    }
    if (state == 2) {
        return " AND icmo.FSuspend=0 ";
    }
    return {};
}

std::string Rpt415Clauses::OrderTypeCondition(bool subcontract) {
    // Only task orders are limited to four order types; subcontract orders get no type condition.
    return subcontract ? std::string() : " AND (icmo.FType IN (1054, 1055, 11059, 11060))";
}

std::string Rpt415Clauses::DateConditions(const Variant& beginDate, const Variant& endDate,
                                          bool subcontract) {
    // Converting through varchar(10) with style 121 drops the time, so the end date includes its
    // whole day. Task orders compare FCheckDate and subcontract orders compare FDate.
    const std::string field = std::string(" AND convert(datetime,convert(varchar(10),icmo.") +
                              (subcontract ? "FDate" : "FCheckDate") + ",121)) ";
    return field + ">='" + DateOf(beginDate) + "'" + CRLF + field + "<='" + DateOf(endDate) + "'" +
           CRLF;
}

Rpt415Clauses Rpt415Clauses::Build(const NamedValues& filter, bool subcontract, bool longNumber) {
    auto get = [&filter](const char* key) { return filter.GetValue(key); };
    auto text = [&](const char* key) { return TextOf(get(key)); };
    const std::string code = longNumber ? "FNumber" : "FShortNumber";

    Rpt415Clauses out;
    // A range needs its join as soon as either end is given, e.g. only EDeptNumber set still joins
    // the workshop.
    auto flagWhen = [&out](const std::string& begin, const std::string& end, int32_t flag) {
        if (!begin.empty() || !end.empty()) {
            out.m_iJoinFlags |= flag;
        }
    };
    const std::string products =
        Range("itemProd." + code, text("BPItemNumber"), text("EPItemNumber"));
    flagWhen(text("BPItemNumber"), text("EPItemNumber"), JoinProduct);
    // The material range is also kept alone, because the batch applies it again to the consumption
    // entries.
    out.m_sItemWhere = Range("item." + code, text("BItemNumber"), text("EItemNumber"));
    flagWhen(text("BItemNumber"), text("EItemNumber"), JoinMaterial);
    const std::string orders = Range("icmo.FBillNo", text("BCustNumber"), text("ECustNumber"));
    const std::string depts = Range("dep." + code, text("BDeptNumber"), text("EDeptNumber"));
    flagWhen(text("BDeptNumber"), text("EDeptNumber"), JoinDepartment);
    // Workshop and processing-unit ranges share alias dep and flag 4; the module picks which of
    // the two strings enters m_sWhere.
    const std::string units = Range("dep." + code, text("BSuplyNumber"), text("ESuplyNumber"));
    flagWhen(text("BSuplyNumber"), text("ESuplyNumber"), JoinDepartment);

    // The order is: product and material ranges, order range, type, status, a line break, suspend,
    // dates, then the workshop or unit range.
    out.m_sWhere = products + out.m_sItemWhere + orders + OrderTypeCondition(subcontract) +
                   StatusCondition(get("CheckState"), subcontract) + CRLF +
                   SuspendCondition(get("SuspendState")) +
                   DateConditions(get("BDate"), get("EDate"), subcontract) +
                   (subcontract ? units : depts);
    return out;
}
