#include "core/MParse.h"

#include "core/MMTS.h"
#include "platform/automation/NamedValues.h"

#include <memory>

namespace {
// The context of the last ParsePropsString, shared by every caller of the process.
std::shared_ptr<NamedValues> s_parsedProps;
} // namespace

bool ParsePropsString(const std::string& PropsString) {
    s_parsedProps = std::make_shared<NamedValues>();
    std::string text = PropsString;
    for (;;) {
        const std::string key = NextPropsKey(text);
        const std::string value = NextPropsValue(text);
        if (key.empty()) {
            break;
        }
        s_parsedProps->Add(key, Variant(value));
    }
    return true;
}

std::string GetParsedValue(const std::string& PropKey) {
    if (!s_parsedProps) {
        RaiseError(ErrorNumber::ObjectVariableNotSet); // nothing parsed yet
    }
    return s_parsedProps->Value(PropKey).ToString();
}

int32_t GetUserID() {
    return Variant(GetParsedValue("UserID")).ToLong();
}
