#pragma once
// One text catalogue in the GNU gettext PO format: msgid (the text as the program writes it)
// to msgstr (the text shown). Untranslated (empty msgstr) and fuzzy entries are not
// translations; entries with a msgctxt are skipped, as lookups carry no context; the header
// (msgid "") is not an entry.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

class PoCatalogue {
public:
    // Raises 321 "Invalid file format" naming the source and line for malformed text.
    static PoCatalogue Parse(std::string_view text, const std::string& sourceName = "PO text");
    // Raises 53 when the file is missing, 75 when it cannot be read, 321 when malformed.
    static PoCatalogue Load(const std::filesystem::path& file);

    // The translation of msgid, or nullptr when the catalogue has none.
    const std::string* Find(std::string_view msgid) const;
    size_t Count() const { return m_entries.size(); }
    const std::unordered_map<std::string, std::string>& Entries() const { return m_entries; }

private:
    std::unordered_map<std::string, std::string> m_entries;
};
