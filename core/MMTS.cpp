#include "core/MMTS.h"

#include "platform/automation/Automation.h"
#include "platform/automation/FoundationFunctions.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/UiPrompter.h"

#include <unistd.h>

namespace {

// Process-wide state, created on first use and kept.
std::string s_sLanguage; // the user's language code, empty until found
ObjectRef s_resLoader;   // NorvResLoader.Loader
ObjectRef s_fontLoader;  // Oplin.OplinLoader
ObjectRef s_helpViewer;  // NorvCHMResTool.ClsCHMHelp

const char* const kResFileBaseName = "NorvManufacture";
const char* const kCompoundSeparator = "^|^";
const char* const kLookupMarker = "~$~";

size_t FindNoCase(const std::string& text, const std::string& part) {
    return UpperAscii(text).find(UpperAscii(part));
}

// Finds the language once: the context's "Language", else the suite's current language.
void EnsureLanguage() {
    if (!s_sLanguage.empty()) {
        return;
    }
    s_sLanguage = GetPropsValue("Language");
    if (s_sLanguage.empty()) {
        ObjectRef langInfo = CreateObject("NorvLangInfo.LangInfo");
        s_sLanguage = CallByName(langInfo, "CurrentLanguage", CallKind::PropertyGet).ToString();
    }
    // Qt's own buttons and file dialogs follow the same language.
    QtTranslations::Install(s_sLanguage);
}

// The loader, set to our resource set and the cached language on every use, so another user
// of the same object cannot leave it in the wrong state.
ObjectRef ResourceLoader() {
    if (!s_resLoader) {
        s_resLoader = CreateObject("NorvResLoader.Loader");
    }
    if (CallByName(s_resLoader, "ResFileBaseName", CallKind::PropertyGet).ToString() !=
        kResFileBaseName) {
        CallByName(s_resLoader, "ResFileBaseName", CallKind::PropertyLet,
                   {Variant(kResFileBaseName)});
    }
    if (CallByName(s_resLoader, "LanguageID", CallKind::PropertyGet).ToString() != s_sLanguage) {
        CallByName(s_resLoader, "LanguageID", CallKind::PropertyLet, {Variant(s_sLanguage)});
    }
    return s_resLoader;
}

// Each UTF-8 character of a text, in order.
std::vector<std::string> Utf8Characters(const std::string& text) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t len = 1;
        if (lead >= 0xF0) {
            len = 4;
        } else if (lead >= 0xE0) {
            len = 3;
        } else if (lead >= 0xC0) {
            len = 2;
        }
        chars.push_back(text.substr(i, len));
        i += len;
    }
    return chars;
}

} // namespace

// --- Host context ---------------------------------------------------------------------

Variant GetConnectionProperty(const std::string& PropName) {
    try {
        const auto processId = static_cast<int32_t>(getpid());
        ObjectRef shareProps = CreateObject("Quenta.ShareProps");
        // The property is asked twice, as the suite's readers always did; the second answer
        // is the one returned.
        CallByName(shareProps, "GetProperty", CallKind::Method,
                   {Variant(processId), Variant(PropName)});
        return CallByName(shareProps, "GetProperty", CallKind::Method,
                          {Variant(processId), Variant(PropName)});
    } catch (AutomationError& e) {
        e.PassOn("NorvShopRpt.MMTS.GetConnectionProperty");
        throw;
    }
}

std::string GetPropsString() {
    return GetConnectionProperty("PropsString").ToString();
}

std::string GetAcctName() {
    return GetConnectionProperty("AcctName").ToString();
}

std::string GetPropsValue(const std::string& PropKey) {
    try {
        std::string text;
        try {
            text = GetPropsString();
        } catch (...) {
            text.clear(); // an unreadable context walks as an empty one
        }
        const std::string wanted = UpperAscii(PropKey);
        for (;;) {
            const std::string key = NextPropsKey(text);
            const std::string value = NextPropsValue(text);
            if (UpperAscii(key) == wanted) {
                return value;
            }
            if (key.empty()) {
                break;
            }
        }
    } catch (...) {
    }
    return {};
}

std::string SplitFirst(std::string& text, const std::string& delimiter) {
    if (text.empty()) {
        return {};
    }
    const size_t pos = delimiter.empty() ? std::string::npos : FindNoCase(text, delimiter);
    if (pos == std::string::npos) {
        std::string all;
        all.swap(text);
        return all;
    }
    std::string head = text.substr(0, pos);
    text.erase(0, pos + delimiter.size());
    return head;
}

std::string TrimSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string NextPropsKey(std::string& text) {
    return TrimSpaces(SplitFirst(text, "="));
}

std::string NextPropsValue(std::string& text) {
    text = TrimSpaces(text);
    if (text.empty() || text.front() != '{') {
        return TrimSpaces(SplitFirst(text, ";"));
    }
    text.erase(0, 1);
    std::string value = SplitFirst(text, "}");
    SplitFirst(text, ";"); // whatever follows the brace up to the end of the pair
    return TrimSpaces(value);
}

// --- Texts ------------------------------------------------------------------------------

std::string LocalizeText(const std::string& SourceText, long PadMode) noexcept {
    // Errors are caught here and never leave: an error the caller is handling stays as it is.
    try {
        EnsureLanguage();
        ObjectRef loader = ResourceLoader();

        if (SourceText.find(kCompoundSeparator) != std::string::npos) {
            return LocalizeCompound(SourceText);
        }
        if (SourceText.empty()) {
            return SourceText;
        }
        const std::string key = TrimSpaces(SourceText);
        const size_t at = SourceText.find(key); // key "" (spaces only) is found at 0
        std::string head = SourceText.substr(0, at);
        std::string tail = SourceText.substr(at + key.size());
        if (s_sLanguage == "en") {
            if ((PadMode == 1 || PadMode == 3) && head.empty()) {
                head = " ";
            }
            if ((PadMode == 2 || PadMode == 3) && tail.empty()) {
                tail = " ";
            }
        }
        const std::string text =
            CallByName(loader, "LoadString", CallKind::Method, {Variant(key)}).ToString();
        return head + text + tail;
    } catch (...) {
        return SourceText;
    }
}

std::string LocalizeCompound(const std::string& SourceText) {
    const std::string separator = kCompoundSeparator;
    std::string result;
    size_t start = 0;
    for (;;) {
        const size_t end = SourceText.find(separator, start);
        const std::string piece =
            SourceText.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.compare(0, 3, kLookupMarker) == 0) {
            result += LocalizeText(piece.substr(3), 0);
        } else {
            result += piece;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + separator.size();
    }
    return result;
}

std::string FormatTextArgs(const std::string& Template, const std::vector<Variant>& args) {
    return FoundationFunctions::FormatArgs(LocalizeText(Template, 0), args);
}

void ShowInfoBox(const std::string& prompt) {
    MsgBox(prompt, MsgBoxStyle::OKOnly | MsgBoxStyle::Information, LocalizeText("岚鹭提示"));
}

void SetFormFont(const ObjectRef& form) {
    if (s_sLanguage.empty()) {
        s_sLanguage = GetPropsValue("Language");
        QtTranslations::Install(s_sLanguage);
    }
    if (!s_fontLoader) {
        s_fontLoader = CreateObject("Oplin.OplinLoader");
    }
    CallByName(s_fontLoader, "SetFrmFont", CallKind::Method, {Variant(form), Variant(s_sLanguage)});
}

bool HandleHelpKey(long KeyCode, long HelpID, const std::string& Text1, long Number1,
                   const std::string& Text2, long Number2) {
    constexpr long kF1 = 112;
    if (KeyCode != kF1) {
        return false;
    }
    try {
        if (!s_helpViewer) {
            s_helpViewer = CreateObject("NorvCHMResTool.ClsCHMHelp");
        }
        CallByName(s_helpViewer, "ShowHELP", CallKind::Method,
                   {Variant(static_cast<int32_t>(HelpID)), Variant(int16_t{0}), Variant(Text1),
                    Variant(static_cast<int32_t>(Number1)), Variant(Text2),
                    Variant(static_cast<int32_t>(Number2))});
        return true;
    } catch (const AutomationError& e) {
        ShowInfoBox(e.Description());
    } catch (const std::exception& e) {
        ShowInfoBox(e.what());
    }
    return false;
}

bool CheckIllegalChars(const ObjectRef& form, const std::string& IllegalChars,
                       const std::string& FieldCaption) {
    // Errors are skipped: a step that fails is passed over and the check goes on.
    if (TrimSpaces(IllegalChars).empty()) {
        return true;
    }
    const std::string caption = FieldCaption.empty() ? LocalizeText("过滤条件") : FieldCaption;
    const std::vector<std::string> chars = Utf8Characters(IllegalChars);
    ObjectRef controls;
    long count = 0;
    try {
        controls = CallByName(form, "Controls", CallKind::PropertyGet).ToObject();
        count = CallByName(controls, "Count", CallKind::PropertyGet).ToLong();
    } catch (...) {
        return true;
    }
    for (long i = 1; i <= count; ++i) {
        try {
            const Variant control =
                CallByName(controls, "Item", CallKind::PropertyGet, {Variant(int32_t(i))});
            if (!EqualsNoCase(TypeName(control), "TextBox")) {
                continue;
            }
            const std::string text =
                CallByName(control.ToObject(), "Text", CallKind::PropertyGet).ToString();
            for (const std::string& ch : chars) {
                if (text.find(ch) != std::string::npos) {
                    try {
                        ShowInfoBox(
                            FormatText("%1错误，可能含有非法字符:%2，请重新输入！", caption, ch));
                    } catch (...) {
                    }
                    return false;
                }
            }
        } catch (...) {
        }
    }
    return true;
}

std::string EditionProgID(const std::string& ProgID) {
    try {
        const std::string prefix = EditionPrefix(GetPropsValue("NorvVersion"));
        if (!prefix.empty() && FindNoCase(ProgID, prefix) == std::string::npos) {
            return prefix + ProgID;
        }
    } catch (...) {
    }
    return ProgID;
}

std::string EditionPrefix(const std::string& code) {
    return UpperAscii(code) == "QPA" ? "QPA_" : "";
}

void ResetTextServices() {
    s_sLanguage.clear();
    s_resLoader.reset();
    s_fontLoader.reset();
    s_helpViewer.reset();
}
