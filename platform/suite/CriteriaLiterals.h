#pragma once

#include <string>
#include <vector>

class NamedValues;
class Variant;

// Criteria of the middle tier's named queries turned into T-SQL literals and conditions. Every
// value a caller passes reaches the batch through these: texts quoted with every quote doubled,
// dates and numbers checked and written in a fixed form, so no criterion changes what a batch does.
namespace CriteriaLiterals {

// A criterion as text: missing, Empty, Null and objects read as "".
std::string CriterionText(const NamedValues& criteria, const std::string& key);
// The same, trimmed.
std::string TrimmedText(const NamedValues& criteria, const std::string& key);
// A text literal N'...' with every quote doubled.
std::string Quoted(const std::string& text);
// A date criterion as 'YYYY-MM-DD' (whatever the session's date format); "" when empty; a text
// that is no date raises 241.
std::string DateLiteral(const NamedValues& criteria, const std::string& key);
// A number criterion in plain decimal form; "" when empty; a text that is no number raises 8114.
std::string NumberLiteral(const NamedValues& criteria, const std::string& key);
// A whole number (digits only, at most 9) as it stands; anything else raises 245.
std::string WholeNumber(const std::string& text);
// A flag criterion; `fallback` when missing or empty.
bool Flag(const NamedValues& criteria, const std::string& key, bool fallback);
// The texts of the entries of a selection object: an ItemList of texts or of records with
// `field`, or a NamedValues whose values are the texts.
std::vector<std::string> SelectionTexts(const Variant& selection, const std::string& field);

// The conditions of a WHERE clause, each added with " AND ".
class Conditions {
public:
    void Add(const std::string& condition);
    // column >= begin and column <= end as quoted texts, each only when set.
    void TextRange(const std::string& column, const std::string& begin, const std::string& end);
    // Days from begin to end (date literals), both included, each only when set.
    void DateRange(const std::string& column, const std::string& begin, const std::string& end);
    // column >= low and column <= high (number literals), each only when set.
    void NumberRange(const std::string& column, const std::string& low, const std::string& high);
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

} // namespace CriteriaLiterals
