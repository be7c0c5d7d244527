#pragma once
// The foundation library's global functions object.
#include "platform/automation/DispatchObject.h"

#include <string>
#include <vector>

class FoundationFunctions : public DispatchObject {
public:
    FoundationFunctions();
    std::string ClassName() const override { return "FoundationFunctions"; }

    // "%1" replaced by the first argument's text, "%2" by the second and so on ("%10" is
    // the tenth when there are ten). A marker without an argument stays as it is; Null and
    // Empty arguments give "".
    static std::string FormatArgs(const std::string& tpl, const std::vector<Variant>& args);
};
