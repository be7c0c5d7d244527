#include "reports/taskorder/TaskOrderText.h"

#include "core/MMTS.h"
#include "core/MRptLookup.h"
#include "platform/automation/Automation.h"
#include "reports/frame/TitleLine.h"

std::string CriterionText(const NamedValues& criteria, const std::string& key) {
    const Variant value = criteria.GetValue(key);
    if (value.IsEmpty() || value.IsNull()) {
        return {};
    }
    return value.ToString();
}

std::string RangeCaption(const std::string& label, const std::string& allWording,
                         const std::string& begin, const std::string& end) {
    return LocalizeText(label) + TitleLine::RangeText(begin, end, LocalizeText(allWording));
}

bool AccessCheck(int32_t objectId, int32_t right) {
    ObjectRef rights = NewGLData();
    VariantArgs args{Variant(int32_t{1016}), Variant(objectId), Variant(right)};
    return rights->Invoke("AccessCheck", CallKind::Method, args).ToBoolean();
}
