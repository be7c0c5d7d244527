#pragma once
// Stand-in for the suite's font loader (`Oplin.OplinLoader`): SetFrmFont(form, language) gives
// a window the font that shows the language's characters (Simplified Chinese for "CHS" and
// other codes, Traditional Chinese for "CHT"; a Latin face with a Chinese fallback for "EN").
#include "platform/automation/DispatchObject.h"

#include <string>
#include <vector>

class QWidget;

class FontLoader : public DispatchObject {
public:
    FontLoader();
    std::string ClassName() const override { return "OplinLoader"; }

    // The font families, in order of preference, for a language code (any case).
    static std::vector<std::string> FamiliesFor(const std::string& language);
    // Sets the font of the window; its controls inherit it. A value that is not a window raises
    // 13 "Type mismatch". Windows nobody sees (UnseenWindows) keep their font.
    void SetFrmFont(const Variant& form, const std::string& language);
};
