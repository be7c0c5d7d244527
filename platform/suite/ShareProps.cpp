#include "platform/suite/ShareProps.h"

#include <map>
#include <mutex>
#include <unistd.h>

namespace {

struct Store {
    std::mutex lock;
    std::map<long, std::map<std::string, Variant>> values; // process -> upper-case name -> value
};

Store& TheStore() {
    static Store store;
    return store;
}

} // namespace

ShareProps::ShareProps() {
    DefineMethod("GetProperty", [](VariantArgs& args) {
        RequireArgs(args, 2);
        return Lookup(args[0].ToLong(), args[1].ToString());
    });
    // How a host publishes: SetProperty(process id, name, value).
    DefineMethod("SetProperty", [](VariantArgs& args) {
        RequireArgs(args, 3);
        Store(args[0].ToLong(), args[1].ToString(), args[2]);
        return Variant();
    });
}

void ShareProps::Store(long processId, const std::string& name, const Variant& value) {
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.values[processId][UpperAscii(name)] = value;
}

void ShareProps::Publish(const std::string& name, const Variant& value) {
    Store(CurrentProcessId(), name, value);
}

void ShareProps::ClearAll() {
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    s.values.clear();
}

Variant ShareProps::Lookup(long processId, const std::string& name) {
    auto& s = TheStore();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto process = s.values.find(processId);
    if (process == s.values.end()) {
        return {};
    }
    const auto value = process->second.find(UpperAscii(name));
    return value == process->second.end() ? Variant() : value->second;
}

long ShareProps::CurrentProcessId() {
    return static_cast<long>(getpid());
}

std::string ShareProps::CurrentPropsString() {
    const Variant v = Lookup(CurrentProcessId(), "PropsString");
    return v.IsString() ? v.ToString() : std::string();
}
