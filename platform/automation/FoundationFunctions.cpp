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
    for (size_t i = 0; i < tpl.size(); ++i) {
        if (tpl[i] == '%' && i + 1 < tpl.size() && tpl[i + 1] >= '1' && tpl[i + 1] <= '9') {
            size_t j = i + 1;
            size_t n = 0;
            while (j < tpl.size() && tpl[j] >= '0' && tpl[j] <= '9') {
                n = n * 10 + static_cast<size_t>(tpl[j] - '0');
                ++j;
            }
            if (n >= 1 && n <= args.size()) {
                const Variant& a = args[n - 1];
                if (!a.IsNull()) {
                    out += a.ToString();
                }
                i = j - 1;
                continue;
            }
        }
        out += tpl[i];
    }
    return out;
}
