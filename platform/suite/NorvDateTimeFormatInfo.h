#pragma once
// The suite's date formatter (`NorvCultureInfo.NorvDateTimeFormatInfo`): NorvDateFormat gives
// a date as "YYYY-MM-DD", a text the date pickers take back as the same date.
#include "platform/automation/DispatchObject.h"

#include <string>

class NorvDateTimeFormatInfo : public DispatchObject {
public:
    NorvDateTimeFormatInfo();
    std::string ClassName() const override { return "NorvDateTimeFormatInfo"; }

    // A date value, or a text naming a date; anything else raises 13 "Type mismatch".
    static std::string NorvDateFormat(const Variant& date);
};
