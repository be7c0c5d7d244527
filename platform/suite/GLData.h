#pragma once
// `DralGLView.GLData`, the client's rights object: AccessCheck(system id, object id, right)
// is True when the user of the host context that this process published holds the right on
// that object. Administrators hold every right; other users the rights listed in
// t_AccessRight, where a right is a bit mask (0 asks only whether the user has the object).
#include "platform/automation/DispatchObject.h"

#include <string>

class GLData : public DispatchObject {
public:
    GLData();
    std::string ClassName() const override { return "GLData"; }

    // The value of a key of a host context string (braced values honoured); "" when absent.
    static std::string ContextValue(const std::string& propsString, const std::string& key);
};
