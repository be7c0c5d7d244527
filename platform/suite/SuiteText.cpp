#include "platform/suite/SuiteText.h"

#include "platform/automation/Automation.h"
#include "platform/suite/ResLoader.h"

#include <unistd.h>

std::string SuiteText::Language() {
    try {
        ObjectRef props = CreateObject("Quenta.ShareProps");
        VariantArgs args{Variant(static_cast<int32_t>(getpid())), Variant("PropsString")};
        const std::string context = props->Invoke("GetProperty", CallKind::Method, args).ToString();
        const std::string upper = UpperAscii(context);
        const size_t at = upper.find("LANGUAGE=");
        if (at == std::string::npos) {
            return {};
        }
        const size_t begin = at + 9;
        const size_t end = context.find(';', begin);
        return UpperAscii(
            TrimText(context.substr(begin, end == std::string::npos ? end : end - begin)));
    } catch (...) {
        return {};
    }
}

std::string SuiteText::Localize(const std::string& text) {
    const std::string language = Language();
    if (language.empty() || text.empty()) {
        return text;
    }
    try {
        ResLoader loader;
        loader.SetResFileBaseName("NorvManufacture");
        loader.SetLanguageID(language);
        return loader.LoadString(text);
    } catch (...) {
        return text;
    }
}

QString SuiteText::Localize(const QString& text) {
    return QString::fromStdString(Localize(text.toStdString()));
}
