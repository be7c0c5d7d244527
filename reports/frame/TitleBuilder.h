#pragma once
// Builds a report's `Title` from its criteria: a localised label followed by a criterion's
// value, a range of two criteria ("begin -- end", or the localised "all" wording when both are
// empty), a caption as given, or a line that carries only its place.
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"

#include <cstdint>
#include <memory>
#include <string>

class TitleBuilder {
public:
    explicit TitleBuilder(const NamedValues& criteria);

    // A criterion as text: missing, Empty and Null as "".
    std::string Text(const char* key) const;
    // A list choice as a number; a missing one as 0.
    double Choice(const char* key) const;

    // LocalizeText(label) followed by the value (Joined).
    void Line(const std::string& label, const std::string& value, int16_t index);
    // LocalizeText(label) followed by the range of two criteria.
    void Range(const std::string& label, const char* beginKey, const char* endKey,
               const std::string& allWording, int16_t index);
    // A caption as given.
    void Caption(const std::string& caption, int16_t index);
    void IndexOnly(int16_t index);

    std::shared_ptr<ItemList> Lines() const { return m_lines; }

    // A localised label (or caption) and the piece that follows it, as the label's language
    // writes them: after a label in a language that spaces its words (English), ending in a
    // letter or digit or in a colon after one, one blank; Chinese labels run on as written.
    static std::string Joined(const std::string& label, const std::string& value);

private:
    const NamedValues& m_criteria;
    std::shared_ptr<ItemList> m_lines = std::make_shared<ItemList>();
};
