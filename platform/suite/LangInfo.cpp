#include "platform/suite/LangInfo.h"

#include <cstdlib>

LangInfo::LangInfo() {
    DefineProperty("CurrentLanguage", [this] { return Variant(CurrentLanguage()); });
}

std::string LangInfo::CurrentLanguage() const {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return LanguageOfLocale(value);
        }
    }
    return "chs";
}

std::string LangInfo::LanguageOfLocale(const std::string& locale) {
    // language[_territory][.codeset][@modifier]
    std::string name = LowerAscii(locale.substr(0, locale.find_first_of(".@")));
    std::string modifier;
    if (size_t at = locale.find('@'); at != std::string::npos) {
        modifier = LowerAscii(locale.substr(at + 1));
    }
    std::string language = name.substr(0, name.find_first_of("_-"));
    if (language == "en") {
        return "en";
    }
    if (language == "zh") {
        std::string rest = name.size() > 2 ? name.substr(3) : std::string();
        bool traditional = rest == "tw" || rest == "hk" || rest == "mo" ||
                           rest.rfind("hant", 0) == 0 || modifier == "hant";
        return traditional ? "cht" : "chs";
    }
    return "chs";
}
