#pragma once
// The number of the automation error a call raises, or 0 when it raises none.
#include "platform/automation/AutomationError.h"

#include <functional>

inline long ErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const AutomationError& e) {
        return e.Number();
    }
    return 0;
}
