#pragma once
// One report column as the host reads it from `Header`: a NamedValues with "FColCaption",
// "FHeadSecond", "FColType", "FColName" and "FVisible", in this order, and in two reports
// one extra key after them.
//
// Caption markers at the end of "FColCaption": "$" fills both header rows; "+|" written n
// times makes a group caption over this column and the next n, whose second-row captions are
// their "FHeadSecond" values.
#include "platform/automation/NamedValues.h"

#include <cstdint>
#include <memory>
#include <string>

class ColumnDescriptor {
public:
    // Column kinds ("FColType").
    static constexpr const char* TypeText = "1";
    static constexpr const char* TypeQuantity = "2";
    static constexpr const char* TypePercent = "6";
    static constexpr const char* TypePlanDate = "0";
    static constexpr const char* TypeRate = "999";

    // The record an `AddHeader` appends; captions arrive localised.
    static std::shared_ptr<NamedValues> Create(const std::string& caption,
                                               const std::string& headSecond,
                                               const std::string& colType,
                                               const std::string& colName, int32_t visible);
    // With "FQtyDecimalField" after "FVisible" (the consumption detail report).
    static std::shared_ptr<NamedValues>
    CreateWithDecimalField(const std::string& caption, const std::string& headSecond,
                           const std::string& colType, const std::string& colName, int32_t visible,
                           const std::string& qtyDecimalField);
    // With "FForceHide" after "FVisible" (the kit detail report).
    static std::shared_ptr<NamedValues> CreateWithForceHide(const std::string& caption,
                                                            const std::string& headSecond,
                                                            const std::string& colType,
                                                            const std::string& colName,
                                                            int32_t visible, int32_t forceHide);

    // Reading side: the descriptor's values, tolerant of missing keys.
    static ColumnDescriptor From(const NamedValues& record);

    std::string caption;    // "FColCaption" as written, markers included
    std::string headSecond; // "FHeadSecond"
    std::string colType;    // "FColType"
    std::string colName;    // "FColName"
    bool visible = true;    // "FVisible" not 0
    std::string qtyDecimalField;

    // The caption without its marker.
    std::string BareCaption() const;
    // True when the caption ends in "$" (one cell over both header rows).
    bool SpansBothRows() const;
    // The number of "+|" at the end of the caption: the columns after this one in its group.
    int GroupExtent() const;
    bool IsQuantity() const { return colType == TypeQuantity; }
    bool IsNumeric() const;
};
