#pragma once
// A criteria record for a test, built from (key, value) pairs in the order given.
#include "platform/automation/NamedValues.h"
#include "platform/automation/Variant.h"

#include <initializer_list>
#include <memory>
#include <utility>

inline std::shared_ptr<NamedValues>
Criteria(std::initializer_list<std::pair<const char*, Variant>> values) {
    auto c = std::make_shared<NamedValues>();
    for (const auto& [key, value] : values) {
        c->SetValue(key, value);
    }
    return c;
}
