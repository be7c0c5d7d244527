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
            // is the twelfth; with fewer it is the first followed by "2"). The value grows
            // with each digit, so the run stops at the first digit that would pass the count.
            size_t n = static_cast<size_t>(tpl[i + 1] - '0');
            size_t end = i + 2;
            while (end < tpl.size() && tpl[end] >= '0' && tpl[end] <= '9' &&
                   n * 10 + static_cast<size_t>(tpl[end] - '0') <= args.size()) {
                n = n * 10 + static_cast<size_t>(tpl[end] - '0');
                ++end;
            }
            if (n <= args.size()) {
                const Variant& a = args[n - 1];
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
