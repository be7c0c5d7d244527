#include "platform/suite/NorvDateTimeFormatInfo.h"

#include "platform/automation/AutomationError.h"

NorvDateTimeFormatInfo::NorvDateTimeFormatInfo() {
    DefineMethod("NorvDateFormat", [](VariantArgs& args) {
        RequireArgs(args, 1);
        return Variant(NorvDateFormat(args[0]));
    });
}

std::string NorvDateTimeFormatInfo::NorvDateFormat(const Variant& date) {
    if (date.IsString()) {
        return FormatDateYMD(ParseDate(TrimText(date.ToString())));
    }
    if (!date.IsNumeric()) {
        RaiseError(ErrorNumber::TypeMismatch);
    }
    return FormatDateYMD(date.ToDate());
}
