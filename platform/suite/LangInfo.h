#pragma once
// NorvLangInfo.LangInfo: the language of the user interface, as the suite's language codes
// "chs", "cht" and "en", taken from the process locale (LC_ALL, LC_MESSAGES, LANG in that
// order). Traditional Chinese locales give "cht", other Chinese ones "chs", English ones "en";
// any other locale, "C" and none give "chs", the language the texts are written in.
#include "platform/automation/DispatchObject.h"

#include <string>

class LangInfo : public DispatchObject {
public:
    LangInfo();
    std::string ClassName() const override { return "LangInfo"; }

    std::string CurrentLanguage() const;
    // The language code for a POSIX locale name such as "zh_TW.UTF-8" or "en_US".
    static std::string LanguageOfLocale(const std::string& locale);
};
