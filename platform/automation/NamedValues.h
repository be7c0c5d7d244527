#pragma once
// Keyed collection: text keys compared without regard to case, kept in the order added.
// Default member `Value` (get, let, set: a let or set adds a missing key or replaces).
#include "platform/automation/DispatchObject.h"

#include <string>
#include <unordered_map>
#include <vector>

class NamedValues : public DispatchObject {
public:
    NamedValues();
    std::string ClassName() const override { return "NamedValues"; }

    // The value of a key; a missing key raises 5 "Invalid procedure call or argument".
    Variant Value(const std::string& key) const;
    // Adds a missing key or replaces its value (let and set alike).
    void SetValue(const std::string& key, Variant value);
    // The value, or `defaultValue` when the key is missing.
    Variant GetValue(const std::string& key, Variant defaultValue = {}) const;
    // Adds a new key; an existing key (in any case) raises 457 "This key is already
    // associated with an element of this collection".
    void Add(const std::string& key, Variant value);
    void Remove(const std::string& key); // missing key: as Value
    void Clear();
    bool Exists(const std::string& key) const;
    long Count() const { return static_cast<long>(m_entries.size()); }
    std::vector<std::string> Keys() const; // in the order added, as first written

    // Position access (0-based) for loops over the entries in order.
    const std::string& KeyAt(size_t i) const { return m_entries.at(i).key; }
    const Variant& ValueAt(size_t i) const { return m_entries.at(i).value; }

    // The value as text: Empty and Null as "", anything else by Variant::ToString.
    std::string Text(const std::string& key) const;

protected:
    void DefineMembers() override;

private:
    struct Entry {
        std::string key;
        Variant value;
    };
    const Entry* Find(const std::string& key) const;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index; // upper-case key -> position
};
