#pragma once
// `Quenta.ShareProps`: the shared properties a host publishes for its own process.
// GetProperty(process id, name) gives the value published under that name (names without
// regard to case) for that process, or Empty when there is none; the host publishes with
// SetProperty(process id, name, value) or, in code, with Publish.
#include "platform/automation/DispatchObject.h"

#include <string>

class ShareProps : public DispatchObject {
public:
    ShareProps();
    std::string ClassName() const override { return "ShareProps"; }

    // What the host publishes for the current process ("PropsString", "AcctName").
    static void Publish(const std::string& name, const Variant& value);
    static void Store(long processId, const std::string& name, const Variant& value);
    // Forgets everything published (tests).
    static void ClearAll();
    static Variant Lookup(long processId, const std::string& name);
    static long CurrentProcessId();
    // The host context string of the current process; "" when none was published.
    static std::string CurrentPropsString();
};
