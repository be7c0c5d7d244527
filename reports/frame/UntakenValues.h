#pragma once
// Stored values a dialog would not take (left by an older version, or written by hand: a rate
// that is no number, a date the database cannot hold, a list position the list lacks, a grid
// cell that is no number), gathered while the dialog loads a scheme or its last-used criteria
// and told in one information message at the end of that load: where they were kept, each
// control and its value. None of them is used as stored: the control shows its default, or
// what the dialog's own rule gives such a value, and the next save writes what it shows.
#include <string>
#include <vector>

class UntakenValues {
public:
    // A control's stored text ("txtPer(0)" and "abc"; a grid cell by its own name).
    void Add(const std::string& control, const std::string& text);
    bool Empty() const { return m_items.empty(); }

    // The message for values of the scheme of that name; for values of the last-used
    // criteria in that section of that INI file. Empty when there are none.
    std::string OfScheme(const std::string& scheme) const;
    std::string OfIniSection(const std::string& file, const std::string& section) const;

    // Shows the scheme's message in the information box (on screen, or on standard error
    // without one); nothing when there is none.
    void TellScheme(const std::string& scheme) const;

private:
    std::string Joined() const;

    std::vector<std::string> m_items;
};
