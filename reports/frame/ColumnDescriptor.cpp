#include "reports/frame/ColumnDescriptor.h"

#include "reports/frame/RecordText.h"

namespace {

constexpr std::string_view GroupMarker = "+|";

std::shared_ptr<NamedValues> Fill(const std::string& caption, const std::string& headSecond,
                                  const std::string& colType, const std::string& colName,
                                  int32_t visible) {
    auto record = std::make_shared<NamedValues>();
    record->SetValue("FColCaption", caption);
    record->SetValue("FHeadSecond", headSecond);
    record->SetValue("FColType", colType);
    record->SetValue("FColName", colName);
    record->SetValue("FVisible", visible);
    return record;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

std::shared_ptr<NamedValues> ColumnDescriptor::Create(const std::string& caption,
                                                      const std::string& headSecond,
                                                      const std::string& colType,
                                                      const std::string& colName, int32_t visible) {
    return Fill(caption, headSecond, colType, colName, visible);
}

std::shared_ptr<NamedValues>
ColumnDescriptor::CreateWithDecimalField(const std::string& caption, const std::string& headSecond,
                                         const std::string& colType, const std::string& colName,
                                         int32_t visible, const std::string& qtyDecimalField) {
    auto record = Fill(caption, headSecond, colType, colName, visible);
    record->SetValue("FQtyDecimalField", qtyDecimalField);
    return record;
}

std::shared_ptr<NamedValues>
ColumnDescriptor::CreateWithForceHide(const std::string& caption, const std::string& headSecond,
                                      const std::string& colType, const std::string& colName,
                                      int32_t visible, int32_t forceHide) {
    auto record = Fill(caption, headSecond, colType, colName, visible);
    record->SetValue("FForceHide", forceHide);
    return record;
}

ColumnDescriptor ColumnDescriptor::From(const NamedValues& record) {
    ColumnDescriptor column;
    column.caption = RecordText(record, "FColCaption");
    column.headSecond = RecordText(record, "FHeadSecond");
    column.colType = TrimText(RecordText(record, "FColType"));
    column.colName = RecordText(record, "FColName");
    const Variant visible = record.GetValue("FVisible", int32_t{1});
    try {
        column.visible = visible.IsEmpty() || visible.IsNull() || visible.ToDouble() != 0;
    } catch (const std::exception&) {
        column.visible = true;
    }
    column.qtyDecimalField = RecordText(record, "FQtyDecimalField");
    return column;
}

std::string ColumnDescriptor::BareCaption() const {
    std::string_view text = caption;
    if (EndsWith(text, "$")) {
        text.remove_suffix(1);
        return std::string(text);
    }
    while (EndsWith(text, GroupMarker)) {
        text.remove_suffix(GroupMarker.size());
    }
    return std::string(text);
}

bool ColumnDescriptor::SpansBothRows() const {
    return EndsWith(caption, "$");
}

int ColumnDescriptor::GroupExtent() const {
    std::string_view text = caption;
    int count = 0;
    while (EndsWith(text, GroupMarker)) {
        text.remove_suffix(GroupMarker.size());
        ++count;
    }
    return count;
}

bool ColumnDescriptor::IsNumeric() const {
    return colType == TypeQuantity || colType == TypePercent || colType == TypeRate;
}
