#pragma once
// Builder for long SQL batches.
#include "platform/automation/DispatchObject.h"

#include <string>

class SqlTextBuilder : public DispatchObject {
public:
    SqlTextBuilder();
    std::string ClassName() const override { return "SqlTextBuilder"; }

    SqlTextBuilder& Append(const std::string& text);
    const std::string& Text() const { return m_sText; }
    // Length in characters (UTF-8 sequences count once).
    long Length() const;
    // Removes `length` characters from the 1-based position `start` (clipped at the end), so
    // Remove(1, Length()) empties the builder. A start below 1 or a negative length raises 5.
    void Remove(long start, long length);
    void Clear() { m_sText.clear(); }

private:
    std::string m_sText;
};
