#include "platform/automation/FoundationFunctions.h"

#include "platform/automation/ItemList.h"

FoundationFunctions::FoundationFunctions() {
    // FormatArgs(template, arguments): the arguments as an ItemList or as further arguments.
    DefineMethod("FormatArgs", [](VariantArgs& args) {
        RequireArgs(args, 1);
        std::vector<Variant> values;
        if (args.size() == 2 && args[1].As<ItemList>()) {
            values = args[1].As<ItemList>()->Items();
        } else {
            values.assign(args.begin() + 1, args.end());
        }
        return Variant(FormatArgs(args[0].ToString(), values));
    });
}

std::string FoundationFunctions::FormatArgs(const std::string& tpl,
                                            const std::vector<Variant>& args) {
    std::string out;
    out.reserve(tpl.size());
    size_t i = 0;
    while (i < tpl.size()) {
        if (tpl[i] == '%' && i + 1 < tpl.size() && tpl[i + 1] >= '1' && tpl[i + 1] <= '9') {
            // The longest run of digits that names an argument ("%12" with twelve arguments
            // is the twelfth; with fewer it is the first followed by "2").
            size_t end = i + 1;
            while (end < tpl.size() && tpl[end] >= '0' && tpl[end] <= '9') {
                ++end;
            }
            for (; end > i + 1; --end) {
                const size_t n = std::stoul(tpl.substr(i + 1, end - i - 1));
                if (n <= args.size()) {
                    break;
                }
            }
            if (end > i + 1) {
                const Variant& a = args[std::stoul(tpl.substr(i + 1, end - i - 1)) - 1];
                if (!a.IsNull()) {
                    out += a.ToString();
                }
                i = end;
                continue;
            }
        }
        out += tpl[i++];
    }
    return out;
}
