#include "platform/suite/PoCatalogue.h"

#include "platform/automation/AutomationError.h"

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace {

constexpr long InvalidFileFormat = 321;

class PoParser {
public:
    PoParser(std::string_view text, const std::string& sourceName)
        : m_text(text), m_sSource(sourceName) {}

    std::unordered_map<std::string, std::string> Run() {
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") {
            m_text.remove_prefix(3);
        }
        while (NextLine()) {
            std::string_view line = Trim(m_line);
            if (line.empty()) {
                continue;
            }
            if (line[0] == '#') {
                // Obsolete entries ("#~") are comments too; only flags matter.
                if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos) {
                    StartEntryIfComplete();
                    m_bFuzzy = true;
                }
                continue;
            }
            if (line[0] == '"') {
                if (!m_pTarget) {
                    Fail("a string with no keyword before it");
                }
                *m_pTarget += ParseString(line);
                continue;
            }
            Keyword(line);
        }
        Finish();
        return std::move(m_entries);
    }

private:
    enum class Part { None, Context, Id, IdPlural, Str };

    bool NextLine() {
        if (m_pos >= m_text.size()) {
            return false;
        }
        size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos) {
            end = m_text.size();
        }
        m_line = m_text.substr(m_pos, end - m_pos);
        if (!m_line.empty() && m_line.back() == '\r') {
            m_line.remove_suffix(1);
        }
        m_pos = end + 1;
        ++m_lineNo;
        return true;
    }

    static std::string_view Trim(std::string_view s) {
        size_t b = s.find_first_not_of(" \t");
        if (b == std::string_view::npos) {
            return {};
        }
        size_t e = s.find_last_not_of(" \t");
        return s.substr(b, e - b + 1);
    }

    [[noreturn]] void Fail(const std::string& what) const {
        RaiseError(InvalidFileFormat, "Invalid file format: " + m_sSource + " line " +
                                          std::to_string(m_lineNo) + ": " + what);
    }

    // A msgctxt or msgid after a msgstr begins the next entry.
    void StartEntryIfComplete() {
        if (m_part == Part::Str) {
            Finish();
        }
    }

    void Keyword(std::string_view line) {
        size_t space = line.find_first_of(" \t");
        std::string_view word = line.substr(0, space);
        std::string_view rest = space == std::string_view::npos ? "" : Trim(line.substr(space));
        if (rest.empty() || rest[0] != '"') {
            Fail("'" + std::string(word) + "' without a string");
        }
        if (word == "msgctxt") {
            StartEntryIfComplete();
            if (m_part != Part::None) {
                Fail("msgctxt inside an entry");
            }
            m_context = std::string();
            m_part = Part::Context;
            m_pTarget = &*m_context;
        } else if (word == "msgid") {
            StartEntryIfComplete();
            if (m_part != Part::None && m_part != Part::Context) {
                Fail("msgid inside an entry");
            }
            m_part = Part::Id;
            m_pTarget = &m_id;
            m_entryLine = m_lineNo;
        } else if (word == "msgid_plural") {
            if (m_part != Part::Id) {
                Fail("msgid_plural without a msgid");
            }
            m_part = Part::IdPlural;
            m_pTarget = &m_plural;
        } else if (word == "msgstr") {
            if (m_part != Part::Id) {
                Fail(m_part == Part::IdPlural ? "msgstr after msgid_plural needs an index"
                                              : "msgstr without a msgid");
            }
            m_strs.emplace_back();
            m_part = Part::Str;
            m_pTarget = &m_strs.back();
        } else if (word.substr(0, 7) == "msgstr[") {
            if (m_part != Part::IdPlural && !(m_part == Part::Str && m_bPlural)) {
                Fail("msgstr[n] without msgid_plural");
            }
            m_bPlural = true;
            m_strs.emplace_back();
            m_part = Part::Str;
            m_pTarget = &m_strs.back();
        } else {
            Fail("unknown keyword '" + std::string(word) + "'");
        }
        *m_pTarget += ParseString(rest);
    }

    // One quoted string with C escapes, alone on the rest of its line.
    std::string ParseString(std::string_view s) {
        std::string out;
        size_t i = 1;
        for (;;) {
            if (i >= s.size()) {
                Fail("unterminated string");
            }
            char c = s[i++];
            if (c == '"') {
                break;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) {
                Fail("unterminated string");
            }
            char e = s[i++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case '\\':
            case '"':
            case '\'':
            case '?':
                out += e;
                break;
            case 'x': {
                int value = 0;
                int digits = 0;
                while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
                    char h = s[i++];
                    value = value * 16 +
                            (std::isdigit(static_cast<unsigned char>(h))
                                 ? h - '0'
                                 : (std::tolower(static_cast<unsigned char>(h)) - 'a' + 10));
                    ++digits;
                }
                if (digits == 0 || value > 0xFF) {
                    Fail("bad \\x escape");
                }
                out += static_cast<char>(value);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int n = 0; n < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n) {
                        value = value * 8 + (s[i++] - '0');
                    }
                    if (value > 0xFF) {
                        Fail("bad octal escape");
                    }
                    out += static_cast<char>(value);
                    break;
                }
                Fail(std::string("unknown escape \\") + e);
            }
        }
        if (!Trim(s.substr(i)).empty()) {
            Fail("text after the closing quote");
        }
        return out;
    }

    void Finish() {
        if (m_part == Part::Context || m_part == Part::Id || m_part == Part::IdPlural) {
            Fail("entry without msgstr");
        }
        if (m_part == Part::Str && !m_context && !m_bFuzzy && !m_id.empty() &&
            !m_strs.front().empty()) {
            if (!m_entries.emplace(m_id, m_strs.front()).second) {
                m_lineNo = m_entryLine;
                Fail("msgid defined twice");
            }
        }
        m_part = Part::None;
        m_pTarget = nullptr;
        m_context.reset();
        m_id.clear();
        m_plural.clear();
        m_strs.clear();
        m_bPlural = false;
        m_bFuzzy = false;
    }

    std::string_view m_text;
    std::string m_sSource;
    size_t m_pos = 0;
    size_t m_lineNo = 0;
    size_t m_entryLine = 0;
    std::string_view m_line;

    Part m_part = Part::None;
    std::string* m_pTarget = nullptr;
    std::optional<std::string> m_context;
    std::string m_id;
    std::string m_plural;
    std::vector<std::string> m_strs;
    bool m_bPlural = false;
    bool m_bFuzzy = false;

    std::unordered_map<std::string, std::string> m_entries;
};

} // namespace

PoCatalogue PoCatalogue::Parse(std::string_view text, const std::string& sourceName) {
    PoCatalogue catalogue;
    catalogue.m_entries = PoParser(text, sourceName).Run();
    return catalogue;
}

PoCatalogue PoCatalogue::Load(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        RaiseError(ErrorNumber::FileNotFound, "File not found: " + file.string());
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        RaiseError(ErrorNumber::FileAccessError, "Path/File access error: " + file.string());
    }
    return Parse(text.str(), file.string());
}

const std::string* PoCatalogue::Find(std::string_view msgid) const {
    auto it = m_entries.find(std::string(msgid));
    return it == m_entries.end() ? nullptr : &it->second;
}
