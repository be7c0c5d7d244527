// The shipped catalogues of the NorvManufacture set: they read cleanly, cover the same keys,
// and every translation keeps what the program relies on inside a text (header markers,
// template arguments, accelerators, label colons, apostrophes that would end an SQL literal).
#include "platform/suite/PoCatalogue.h"
#include "tests/support/FileText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::path(NORV_SOURCE_DIR) / "demo/share/lang";
const char* const kLanguages[] = {"en", "cht"};

PoCatalogue Catalogue(const std::string& language) {
    return PoCatalogue::Load(kFolder / ("NorvManufacture." + language + ".po"));
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The group marker of a header caption: "+|" repeated at the end, or "$".
std::string HeaderMarker(const std::string& s) {
    if (EndsWith(s, "$")) {
        return "$";
    }
    std::string marker;
    std::string rest = s;
    while (EndsWith(rest, "+|")) {
        marker += "+|";
        rest.resize(rest.size() - 2);
    }
    if (marker.empty() && EndsWith(rest, "+")) {
        marker = "+"; // a grouping word that more words follow
    }
    return marker;
}

std::vector<std::string> Arguments(const std::string& s) {
    std::vector<std::string> found;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == '%' && s[i + 1] >= '1' && s[i + 1] <= '9') {
            found.push_back(s.substr(i, 2));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool EndsWithColon(const std::string& s) {
    std::string t = s;
    while (!t.empty() && t.back() == ' ') {
        t.pop_back();
    }
    return EndsWith(t, ":") || EndsWith(t, "\xEF\xBC\x9A"); // ":" or the full-width one
}

TEST(CatalogueContentTest, EveryEntryIsATranslation) {
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        const std::string text =
            ReadWholeFile(kFolder / ("NorvManufacture." + std::string(language) + ".po"));
        ASSERT_FALSE(text.empty());
        // Every msgid but the header's is read as a translation: none is empty, fuzzy or
        // hidden behind a context.
        size_t msgids = 0;
        for (size_t at = text.find("\nmsgid "); at != std::string::npos;
             at = text.find("\nmsgid ", at + 1)) {
            ++msgids;
        }
        if (text.rfind("msgid ", 0) == 0) {
            ++msgids;
        }
        const PoCatalogue catalogue = Catalogue(language);
        EXPECT_EQ(catalogue.Count() + 1, msgids);
        EXPECT_GT(catalogue.Count(), 600u);
        for (const auto& [id, str] : catalogue.Entries()) {
            EXPECT_FALSE(str.empty()) << id;
            // Lookups use the text without its surrounding blanks as the key.
            EXPECT_TRUE(id.front() != ' ' && id.back() != ' ') << '"' << id << '"';
        }
    }
}

TEST(CatalogueContentTest, CataloguesCoverTheSameKeys) {
    const PoCatalogue en = Catalogue("en");
    const PoCatalogue cht = Catalogue("cht");
    for (const auto& [id, str] : en.Entries()) {
        EXPECT_NE(cht.Find(id), nullptr) << "missing in cht: " << id;
    }
    for (const auto& [id, str] : cht.Entries()) {
        EXPECT_NE(en.Find(id), nullptr) << "missing in en: " << id;
    }
}

TEST(CatalogueContentTest, TranslationsKeepWhatTheProgramReliesOn) {
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        const PoCatalogue catalogue = Catalogue(language);
        for (const auto& [id, str] : catalogue.Entries()) {
            SCOPED_TRACE(id + " -> " + str);
            EXPECT_EQ(HeaderMarker(str), HeaderMarker(id));
            EXPECT_EQ(Arguments(str), Arguments(id));
            EXPECT_EQ(std::count(str.begin(), str.end(), '\''),
                      std::count(id.begin(), id.end(), '\''));
            EXPECT_EQ(EndsWithColon(str), EndsWithColon(id));
            const size_t accelerator = id.find("(&");
            if (accelerator != std::string::npos) {
                const size_t amp = str.find('&');
                ASSERT_NE(amp, std::string::npos);
                EXPECT_EQ(str.find('&', amp + 1), std::string::npos);
                ASSERT_LT(amp + 1, str.size());
                EXPECT_NE(str[amp + 1], ' ');
            } else {
                EXPECT_EQ(str.find('&'), std::string::npos);
            }
        }
    }
}

// The Chinese literals that the code hands to LocalizeText or FormatText (reports, core, host)
// or to the suite windows' own localising (SuiteText, the windows' Localize): each is a key of
// every catalogue, so that no user of another language sees a text left in Chinese.
std::vector<std::pair<std::string, std::string>> LocalisedLiterals() {
    std::vector<std::pair<std::string, std::string>> found; // text, file
    for (const char* folder : {"core", "reports", "host", "platform"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(NORV_SOURCE_DIR) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) {
                continue;
            }
            const std::string code = ReadWholeFile(entry.path());
            for (const std::string call :
                 {"LocalizeText(\"", "FormatText(\"", "SuiteText::Localize(\"",
                  "SuiteText::Localize(QString::fromUtf8(\"", "text(QString::fromUtf8(\""}) {
                for (size_t at = code.find(call); at != std::string::npos;
                     at = code.find(call, at + 1)) {
                    std::string text;
                    size_t i = at + call.size();
                    for (; i < code.size(); ++i) {
                        if (code[i] == '"') {
                            // Adjacent literals are one text.
                            const size_t next = code.find_first_not_of(" \n", i + 1);
                            if (next == std::string::npos || code[next] != '"') {
                                break;
                            }
                            i = next;
                            continue;
                        }
                        if (code[i] == '\\' && i + 1 < code.size()) {
                            ++i; // an escaped character stands for itself
                        }
                        text += code[i];
                    }
                    const size_t first = text.find_first_not_of(' ');
                    const size_t last = text.find_last_not_of(' ');
                    text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
                    const bool chinese = std::any_of(text.begin(), text.end(), [](char c) {
                        return static_cast<unsigned char>(c) >= 0x80;
                    });
                    if (chinese && text.find("^|^") == std::string::npos) {
                        found.emplace_back(
                            text, entry.path().lexically_relative(NORV_SOURCE_DIR).string());
                    }
                }
            }
        }
    }
    return found;
}

TEST(CatalogueContentTest, EveryLiteralOfTheReportsIsTranslated) {
    const auto literals = LocalisedLiterals();
    ASSERT_GT(literals.size(), 20u); // the scan found the calls
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        const PoCatalogue catalogue = Catalogue(language);
        for (const auto& [text, file] : literals) {
            EXPECT_NE(catalogue.Find(text), nullptr) << '"' << text << "\" in " << file;
        }
    }
}

} // namespace
