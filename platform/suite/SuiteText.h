#pragma once
// The suite's own window texts (lookups, the list picker) in the language of this process's
// host context: the same catalogues as the reports' texts, keyed by the Chinese text; a text
// without a translation, or any failure to read one, gives the text as written.
#include <QString>
#include <string>

class SuiteText {
public:
    static std::string Localize(const std::string& text);
    static std::string Localize(const char* text) { return Localize(std::string(text)); }
    static QString Localize(const QString& text);
    // The context's "Language" in capitals ("CHS", "CHT", "EN"); "" when it cannot be read.
    static std::string Language();
};
