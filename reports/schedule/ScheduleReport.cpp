#include "reports/schedule/ScheduleReport.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/automation/AutomationError.h"
#include "reports/frame/Property.h"
#include "reports/frame/Result.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <random>

namespace {

const ScheduleReport::Info kInfos[] = {
    {"Rpt430", "生产排产表", 6, 0, 0, true, true},
    {"Rpt433", "生产物料耗用汇总表", 3, 0, 0, false, true},
    {"Rpt437", "月生产进度统计表", 3, 0, 0, true, false},
    {"Rpt438", "生产任务单汇报明细表", 6, 4, 8, true, false},
    {"Rpt600", "周生产计划完成率", 3, 0, 0, true, false},
};

[[noreturn]] void BadCriterion(const char* key, const std::string& text) {
    RaiseError(ErrorNumber::TypeMismatch,
               "The criterion \"" + std::string(key) + "\" has no usable value: " + text);
}

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

const ScheduleReport::Info& ScheduleReport::InfoOf(const std::string& className) {
    for (const Info& info : kInfos) {
        if (className == info.className) {
            return info;
        }
    }
    RaiseError(ErrorNumber::InvalidProcedureCall, "No scheduling report " + className + ".");
}

ScheduleReport::ScheduleReport(const Info& info)
    : ReportObject(info.className, FrameVariant::StoredRecordset), m_info(info) {
    InitializeFrame("");
    DefineFrameMembers({"RptID", "ExtFirter", "Title", "Property", "Result", "Header", "rs",
                        "ShowFilter", "Refresh", "GetReportData"});
    if (info.freeQuery) {
        DefineFrameMembers({"GetRsBySql"});
    }
    if (info.testHooks) {
        DefineTestHooks();
    }
}

void ScheduleReport::InitProperty(int32_t) {
    m_Property = Property::Create(LocalizeText(m_info.displayName), m_info.rptProperty);
    if (m_info.megerType != 0) {
        Property::SetMerge(*m_Property, m_info.megerType, m_info.megerCol);
    }
}

std::shared_ptr<Recordset> ScheduleReport::RequestData() {
    return MiddleTier::GetRptSchedule(BuildSql());
}

const NamedValues& ScheduleReport::RunCriteria() const {
    if (!m_Filter) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    return *m_Filter;
}

void ScheduleReport::DefineTestHooks() {
    DefineMethod("test_firter", [this](VariantArgs& args) {
        RequireArgs(args, 3);
        std::string text = args[2].IsEmpty() || args[2].IsNull() ? "" : args[2].ToString();
        test_firter(args[0].ToDate(), args[1].ToDate(), text);
        args[2] = Variant(text);
        return Variant();
    });
    DefineMethod("Getdata", [this](VariantArgs&) {
        Getdata();
        return Variant();
    });
}

void ScheduleReport::test_firter(double, double, std::string&) {
    RaiseError(ErrorNumber::NoSuchMember, "No test criteria for " + ClassName() + ".");
}

void ScheduleReport::Getdata() {
    try {
        std::shared_ptr<Recordset> rows = RequestData();
        m_rs = rows;
        if (m_Filter) {
            if (rows && rows->RecordCount() != 0) {
                Result::Set(*m_Filter, true, "");
            } else {
                Result::SetOK(*m_Filter, false);
            }
        }
    } catch (const std::exception& error) {
        if (m_Filter) {
            Result::SetFailed(*m_Filter, error);
        }
    }
}

std::pair<std::string, std::string> ScheduleReport::RandomCodeBounds(
    const std::shared_ptr<Recordset>& rows, const char* codeField) {
    const long n = rows ? rows->RecordCount() : 0;
    if (n == 0) {
        RaiseError(ErrorNumber::NoCurrentRecord);
    }
    std::mt19937 random(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto codeAt = [&](long index) {
        rows->MoveFirst();
        rows->Move(std::clamp(index, 0L, n - 1));
        return rows->Value(codeField).ToString();
    };
    const auto half = [&](double r) { return static_cast<long>(RoundHalfEven(n / 2.0 * r)); };
    long lower = half(unit(random)) + 1;
    if (unit(random) > 0.3 && unit(random) < 0.6) {
        lower = 0;
    }
    std::string first = codeAt(lower);
    long upper = static_cast<long>(RoundHalfEven(n / 2.0)) + half(unit(random)) + 1;
    if (unit(random) > 0.3 && unit(random) < 0.6) {
        upper = n - 1;
    }
    return {std::move(first), codeAt(upper)};
}

Variant ScheduleReport::FirstValue(const std::shared_ptr<Recordset>& rows, size_t field) {
    if (!rows || rows->RecordCount() == 0 || static_cast<size_t>(rows->Fields().Count()) <= field) {
        return {};
    }
    rows->MoveFirst();
    return rows->Value(field);
}

std::string ScheduleReport::CriterionText(const NamedValues& criteria, const char* key) {
    const Variant value = criteria.GetValue(key);
    return value.IsEmpty() || value.IsNull() ? std::string() : value.ToString();
}

int32_t ScheduleReport::CriterionLong(const NamedValues& criteria, const char* key) {
    const Variant value = criteria.GetValue(key);
    if (value.IsEmpty() || value.IsNull() || value.IsObject()) {
        BadCriterion(key, "(none)");
    }
    if (value.Type() == VarType::Boolean) {
        return value.ToBoolean() ? 1 : 0;
    }
    double number = 0;
    if (value.IsString()) {
        const std::string text = TrimText(value.ToString());
        size_t used = 0;
        try {
            number = std::stod(text, &used);
        } catch (const std::exception&) {
            BadCriterion(key, text);
        }
        if (used != text.size()) {
            BadCriterion(key, text);
        }
    } else {
        number = value.ToDouble();
    }
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 2147483647.0) {
        BadCriterion(key, value.ToString());
    }
    return static_cast<int32_t>(number);
}

bool ScheduleReport::CriterionBool(const NamedValues& criteria, const char* key) {
    const Variant value = criteria.GetValue(key);
    if (value.Type() == VarType::Boolean) {
        return value.ToBoolean();
    }
    return CriterionLong(criteria, key) != 0;
}

std::string ScheduleReport::CriterionQuoted(const NamedValues& criteria, const char* key) {
    return "'" + SqlQuote(CriterionText(criteria, key)) + "'";
}

std::string ScheduleReport::SqlDate(const std::string& text, const std::string& what) {
    bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    for (size_t i = 0; shaped && i < text.size(); ++i) {
        shaped = i == 4 || i == 7 || std::isdigit(static_cast<unsigned char>(text[i]));
    }
    if (shaped) {
        const int year = std::stoi(text.substr(0, 4));
        const int month = std::stoi(text.substr(5, 2));
        const int day = std::stoi(text.substr(8, 2));
        static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        shaped = year >= 1753 && month >= 1 && month <= 12 && day >= 1 &&
                 day <= kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    }
    if (!shaped) {
        RaiseError(ErrorNumber::TypeMismatch,
                   "The criterion \"" + what + "\" is no date: " + text);
    }
    return "'" + text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2) + "'";
}

std::string ScheduleReport::CriterionDate(const NamedValues& criteria, const char* key) {
    return SqlDate(CriterionText(criteria, key), key);
}
