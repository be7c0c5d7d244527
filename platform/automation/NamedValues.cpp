/*
 * Stores values under text keys matched without regard to ASCII case, and exposes them to
 * automation callers through the members registered in DefineMembers. Entries sit in a vector in
 * insertion order, and a map leads from the upper-cased key to the vector position. Every lookup
 * goes through UpperAscii, so the two structures must change together: SetValue appends to both,
 * Remove erases from both and shifts later positions, and Clear empties both. Each entry keeps its
 * key as first written, and that spelling is what Keys and KeyAt return.
 */
#include "platform/automation/NamedValues.h"

#include "platform/automation/AutomationError.h"

// A report's filter holds thousands of these: members are registered on first use.
NamedValues::NamedValues() {
    DefineMembersLater();
}

// Both the let and the set accessor of Value go through SetValue, so assigning an object and
// assigning a plain value behave the same. A missing key is added and an existing key is replaced.
// Because Value is the default member, an indexed read of the object itself reads Value.
void NamedValues::DefineMembers() {
    DefineIndexedProperty(
        "Value",
        [this](VariantArgs& index) {
            RequireArgs(index, 1);
            return Value(index[0].ToString());
        },
        [this](VariantArgs& index, const Variant& value) {
            RequireArgs(index, 1);
            SetValue(index[0].ToString(), value);
        },
        [this](VariantArgs& index, const Variant& value) {
            RequireArgs(index, 1);
            SetValue(index[0].ToString(), value);
        });
    SetDefaultMember("Value");
    DefineMethod("GetValue", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        // The second argument is optional and is passed through ArgAt as the fallback value.
        return GetValue(args[0].ToString(), ArgAt(args, 1));
    });
    DefineMethod("Add", [this](VariantArgs& args) {
        RequireArgs(args, 2);
        Add(args[0].ToString(), args[1]);
        return Variant();
    });
    DefineMethod("Remove", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        Remove(args[0].ToString());
        return Variant();
    });
    DefineMethod("Exists", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        return Variant(Exists(args[0].ToString()));
    });
    DefineMethod("Clear", [this](VariantArgs&) {
        Clear();
        return Variant();
    });
    // The count is narrowed to int32_t so the automation caller sees a Long.
    DefineProperty("Count", [this] { return Variant(static_cast<int32_t>(Count())); });
}

const NamedValues::Entry* NamedValues::Find(const std::string& key) const {
    // Keys are folded with UpperAscii before the lookup, so "Region" and "REGION" find the same
    // entry; bytes outside ASCII letters must match exactly.
    auto it = m_index.find(UpperAscii(key));
    return it == m_index.end() ? nullptr : &m_entries[it->second];
}

Variant NamedValues::Value(const std::string& key) const {
    const Entry* e = Find(key);
    if (!e) {
        RaiseError(ErrorNumber::InvalidProcedureCall);
    }
    return e->value;
}

void NamedValues::SetValue(const std::string& key, Variant value) {
    const std::string upper = UpperAscii(key);
    auto it = m_index.find(upper);
    // An existing key keeps its position and its first-written spelling, and only the value
    // changes. For example, SetValue("a", 1) then SetValue("A", 2) leaves one entry keyed "a" that
    // holds 2.
    if (it != m_index.end()) {
        m_entries[it->second].value = std::move(value);
        return;
    }
    // The new position is the current size, taken before push_back adds the entry there.
    m_index.emplace(upper, m_entries.size());
    m_entries.push_back(Entry{key, std::move(value)});
}

Variant NamedValues::GetValue(const std::string& key, Variant defaultValue) const {
    const Entry* e = Find(key);
    return e ? e->value : defaultValue;
}

void NamedValues::Add(const std::string& key, Variant value) {
    // The check comes first because SetValue would otherwise silently replace the existing value.
    if (Find(key)) {
        RaiseError(ErrorNumber::DuplicateKey);
    }
    SetValue(key, std::move(value));
}

void NamedValues::Remove(const std::string& key) {
    auto it = m_index.find(UpperAscii(key));
    if (it == m_index.end()) {
        RaiseError(ErrorNumber::InvalidProcedureCall);
    }
    // The position is copied before erase(it) invalidates the iterator.
    const size_t pos = it->second;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
    m_index.erase(it);
    // Erasing from the vector moves every later entry down one place, so each stored position
    // above pos is decremented. Example: keys a, b, c at 0, 1, 2; removing b leaves a at 0 and c,
    // formerly 2, at 1. The loop visits the whole map, so each removal costs time in proportion to
    // Count.
    for (auto& [k, i] : m_index) {
        if (i > pos) {
            --i;
        }
    }
}

void NamedValues::Clear() {
    m_entries.clear();
    m_index.clear();
}

bool NamedValues::Exists(const std::string& key) const {
    return Find(key) != nullptr;
}

std::vector<std::string> NamedValues::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(m_entries.size());
    for (const Entry& e : m_entries) {
        keys.push_back(e.key);
    }
    return keys;
}

std::string NamedValues::Text(const std::string& key) const {
    // Value raises for a missing key, so Text does too. Null is turned into empty text here
    // because ToString raises 94 on it.
    const Variant v = Value(key);
    return v.IsNull() ? std::string() : v.ToString();
}
