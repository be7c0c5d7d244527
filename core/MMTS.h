#pragma once
// Host context, texts, fonts, help and input checks shared by every report and filter dialog.
//
// The host context string ("PropsString") is a list of key=value pairs separated by ";"; a
// value in braces may hold ";" and "="; keys are compared without regard to case.
//
// Forms are passed as automation objects (see platform/suite/FormObject.h for the Qt view):
// the font loader receives the form itself, and the input check reads its `Controls`, a
// collection (Count, Item(1..n)) of control objects whose TypeName is the legacy control type
// ("TextBox" for text boxes) and whose `Text` is their text.
#include "platform/automation/AutomationError.h"
#include "platform/automation/DispatchObject.h"

#include <string>
#include <vector>

// --- Host context ---------------------------------------------------------------------

// The shared property of this process (`Quenta.ShareProps` GetProperty). Errors are passed on
// with "NorvShopRpt.MMTS.GetConnectionProperty" in front of their source.
Variant GetConnectionProperty(const std::string& PropName);
// The host context string; a Null property raises 94.
std::string GetPropsString();
// The account the user is logged into.
std::string GetAcctName();
// The value of the first pair whose key equals PropKey (any case); "" when there is none or
// the context cannot be read. Never raises.
std::string GetPropsValue(const std::string& PropKey);

// The part of `text` before the first `delimiter` (compared without regard to case); `text`
// keeps the part after it. Without a delimiter the whole text is returned and `text` emptied.
std::string SplitFirst(std::string& text, const std::string& delimiter);
// The next key of a context string (trimmed); `text` is left after its "=".
std::string NextPropsKey(std::string& text);
// The next value (trimmed; a braced value up to its "}", the rest of the pair dropped);
// `text` is left after its ";".
std::string NextPropsValue(std::string& text);

// The text with the space characters (spaces only, not tabs) at both ends removed.
std::string TrimSpaces(const std::string& text);

// --- Texts ------------------------------------------------------------------------------

// The text in the user's language from the resource set "NorvManufacture". Leading and
// trailing spaces are kept around the looked-up key; with the language "en" PadMode 1, 2 or 3
// adds a space in front, behind or both where there is none. A text holding "^|^" is
// localised piece by piece (LocalizeCompound). Never raises: on any failure the text comes
// back unchanged, and an error the caller is handling is not touched.
std::string LocalizeText(const std::string& SourceText, long PadMode = 0) noexcept;
// A compound text: pieces separated by "^|^"; a piece starting with "~$~" is a key to look up
// (without the marker), any other piece is literal. The results are joined with nothing between.
std::string LocalizeCompound(const std::string& SourceText);
// The localised template with "%1", "%2" ... replaced by the arguments in order.
std::string FormatTextArgs(const std::string& Template, const std::vector<Variant>& args);
template <class... Args> std::string FormatText(const std::string& Template, Args&&... args) {
    return FormatTextArgs(Template, std::vector<Variant>{Variant(std::forward<Args>(args))...});
}

// The system's message box: the prompt, OK with the information icon, and the localised title
// "岚鹭提示".
void ShowInfoBox(const std::string& prompt);

// Sets the fonts of the form for the user's language (`Oplin.OplinLoader` SetFrmFont).
// Failures reach the caller.
void SetFormFont(const ObjectRef& form);

// F1 (key code 112) opens help topic HelpID (`NorvCHMResTool.ClsCHMHelp` ShowHELP) and gives
// True; any other key gives False. A failing help component is shown in a message box (False).
bool HandleHelpKey(long KeyCode, long HelpID, const std::string& Text1 = {}, long Number1 = 0,
                   const std::string& Text2 = {}, long Number2 = 0);

// True when no text box of the form holds one of IllegalChars; otherwise shows
// "%1错误，可能含有非法字符:%2，请重新输入！" for the first text box and character found and
// gives False. IllegalChars of spaces only gives True at once. Never raises.
bool CheckIllegalChars(const ObjectRef& form, const std::string& IllegalChars,
                       const std::string& FieldCaption);

// The ProgID with the edition prefix of the context's "NorvVersion" in front, unless the
// ProgID already holds it; the ProgID unchanged on any failure.
std::string EditionProgID(const std::string& ProgID);
// "QPA_" for the edition code "QPA" (any case), else "".
std::string EditionPrefix(const std::string& code);

// Drops the cached language and the cached loader, font loader and help objects, so that the
// next call finds them again (a new host session in the same process; tests).
void ResetTextServices();
