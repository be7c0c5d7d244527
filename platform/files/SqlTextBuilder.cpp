#include "platform/files/SqlTextBuilder.h"

#include "platform/automation/AutomationError.h"

namespace {
bool IsLead(unsigned char c) {
    return (c & 0xC0) != 0x80;
}
// Byte offset of the character `chars` characters into the text (clipped at the end).
size_t ByteOffset(const std::string& s, size_t chars) {
    size_t i = 0;
    while (i < s.size() && chars > 0) {
        ++i;
        while (i < s.size() && !IsLead(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        --chars;
    }
    return i;
}
} // namespace

SqlTextBuilder::SqlTextBuilder() {
    DefineMethod("Append", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        Append(args[0].ToString());
        return Variant();
    });
    DefineProperty("Text", [this] { return Variant(Text()); });
    DefineProperty("Length", [this] { return Variant(static_cast<int32_t>(Length())); });
    DefineMethod("Remove", [this](VariantArgs& args) {
        RequireArgs(args, 2);
        Remove(args[0].ToLong(), args[1].ToLong());
        return Variant();
    });
}

SqlTextBuilder& SqlTextBuilder::Append(const std::string& text) {
    m_sText += text;
    return *this;
}

long SqlTextBuilder::Length() const {
    long n = 0;
    for (unsigned char c : m_sText) {
        n += IsLead(c) ? 1 : 0;
    }
    return n;
}

void SqlTextBuilder::Remove(long start, long length) {
    if (start < 1 || length < 0) {
        RaiseError(ErrorNumber::InvalidProcedureCall);
    }
    const size_t from = ByteOffset(m_sText, static_cast<size_t>(start - 1));
    const size_t to = ByteOffset(m_sText, static_cast<size_t>(start - 1 + length));
    m_sText.erase(from, to - from);
}
