#pragma once
// Reading a text value of an output record the way the host does: a missing key, Empty, Null
// or an object reads as "".
#include "platform/automation/NamedValues.h"

#include <string>

std::string RecordText(const NamedValues& record, const std::string& key);
