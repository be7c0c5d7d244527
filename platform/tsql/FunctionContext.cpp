#include "platform/tsql/FunctionContext.h"

#include <cstring>

namespace tsql {

std::string_view FunctionContext::Keep(std::string text) {
    if (text.size() < kLongText) {
        return KeepCopy(text);
    }
    // Moving a long string keeps its bytes where they are; the list never moves its nodes.
    m_long.push_front(std::move(text));
    return m_long.front();
}

std::string_view FunctionContext::KeepCopy(std::string_view text) {
    if (text.size() >= kLongText) {
        m_long.emplace_front(text);
        return m_long.front();
    }
    if (text.empty()) {
        return std::string_view("", 0);
    }
    if (kInlineSize - m_inlineUsed >= text.size()) {
        char* at = m_inline + m_inlineUsed;
        std::memcpy(at, text.data(), text.size());
        m_inlineUsed += text.size();
        return std::string_view(at, text.size());
    }
    if (m_chunks.empty() || kChunkSize - m_used < text.size()) {
        if (!m_chunks.empty()) {
            ++m_chunk;
            m_used = 0;
        }
        if (m_chunk == m_chunks.size()) {
            m_chunks.push_back(std::make_unique_for_overwrite<char[]>(kChunkSize));
        }
    }
    char* at = m_chunks[m_chunk].get() + m_used;
    std::memcpy(at, text.data(), text.size());
    m_used += text.size();
    return std::string_view(at, text.size());
}

void FunctionContext::Clear() {
    m_inlineUsed = 0;
    m_chunk = 0;
    m_used = 0;
    m_long.clear();
}

} // namespace tsql
