#pragma once
// A stand-in of the process's shared properties for tests: "PropsString" reads the test's
// context, "AcctName" the demo account; other names read Empty. With a `store`, SetProperty of
// "PropsString" hands the new context to it (a host publishing its own).
#include "platform/automation/DispatchObject.h"
#include "platform/automation/Variant.h"

#include <functional>
#include <string>
#include <utility>

class FakeShareProps : public DispatchObject {
public:
    explicit FakeShareProps(std::function<std::string()> context,
                            std::function<void(const std::string&)> store = {}) {
        DefineMethod("GetProperty", [context = std::move(context)](VariantArgs& args) {
            const std::string name = ArgAt(args, 1).ToString();
            if (EqualsNoCase(name, "PropsString")) {
                return Variant(context());
            }
            if (EqualsNoCase(name, "AcctName")) {
                return Variant("演示账套");
            }
            return Variant();
        });
        if (store) {
            DefineMethod("SetProperty", [store = std::move(store)](VariantArgs& args) {
                if (EqualsNoCase(ArgAt(args, 1).ToString(), "PropsString")) {
                    store(ArgAt(args, 2).ToString());
                }
                return Variant();
            });
        }
    }
};
