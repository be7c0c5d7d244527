#include "host/ReportSnapshot.h"

#include "platform/automation/AutomationError.h"
#include "platform/automation/Variant.h"
#include "reports/frame/RecordText.h"

#include <algorithm>

namespace {

Variant ReadMember(const ObjectRef& report, const std::string& member) {
    if (!report->HasMember(member)) {
        return Variant::Nothing();
    }
    return report->Get(member);
}

} // namespace

ReportSnapshot ReportSnapshot::Read(const ObjectRef& report) {
    ReportSnapshot snapshot;
    if (auto result = ReadMember(report, "Result").As<NamedValues>()) {
        try {
            snapshot.ok = result->GetValue("OK", false).ToBoolean();
        } catch (const AutomationError&) {
            snapshot.ok = false;
        }
        snapshot.error = RecordText(*result, "Error");
    }
    snapshot.title = ReadMember(report, "Title").As<ItemList>();
    snapshot.header = ReadMember(report, "Header").As<ItemList>();
    snapshot.property = ReadMember(report, "Property").As<NamedValues>();
    snapshot.rs = ReadMember(report, "rs").As<Recordset>();
    return snapshot;
}

int ReportSnapshot::Rows::FieldIndex(const std::string& name) const {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (EqualsNoCase(fields[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ReportSnapshot::Rows::Seek(size_t row) const {
    const long target = static_cast<long>(row) + 1;
    const long position = rs->AbsolutePosition();
    if (position > 0) {
        if (position != target) {
            rs->Move(target - position);
        }
        return;
    }
    rs->MoveFirst();
    if (target > 1) {
        rs->Move(target - 1);
    }
}

Variant ReportSnapshot::Rows::Value(size_t row, size_t field) const {
    Seek(row);
    return rs->Value(field);
}

bool ReportSnapshot::Rows::IsSumRow(size_t row) const {
    if (sumSortField < 0) {
        return false;
    }
    const Variant value = Value(row, static_cast<size_t>(sumSortField));
    try {
        return !value.IsNull() && !value.IsEmpty() && value.ToDouble() != 0;
    } catch (const AutomationError&) {
        return false;
    }
}

ReportSnapshot::Rows ReportSnapshot::ReadRows() const {
    Rows rows;
    if (!rs || !rs->IsOpen()) {
        return rows;
    }
    rows.rs = rs;
    const long count = rs->Fields().Count();
    for (long i = 0; i < count; ++i) {
        rows.fields.push_back(rs->Fields().Item(static_cast<size_t>(i))->Name());
    }
    rows.sumSortField = rows.FieldIndex("FSumSort");
    rows.m_count = static_cast<size_t>(std::max(0L, rs->RecordCount()));
    return rows;
}
