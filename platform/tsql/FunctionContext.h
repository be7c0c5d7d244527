#pragma once
// What an SQL function needs besides its arguments, whether SQLite or the runner's own
// evaluation calls it: the session's settings and counters, and a store for the texts the
// function makes. A text result views either an argument's text or a text kept here.
#include <cstddef>
#include <forward_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tsql/SqlValue.h"

namespace tsql {

struct SessionState;

class FunctionContext {
public:
    explicit FunctionContext(SessionState* state) : m_state(state) {}
    FunctionContext(const FunctionContext&) = delete;
    FunctionContext& operator=(const FunctionContext&) = delete;

    SessionState& State() const { return *m_state; }

    // Keeps a text a function made; the view stays valid until Clear() or the context ends.
    std::string_view Keep(std::string text);
    // Keeps a copy of a text the function wrote in a buffer of its own (same lifetime).
    std::string_view KeepCopy(std::string_view text);
    // Drops the kept texts; their storage is reused by the next ones.
    void Clear();

private:
    // Short texts are copied into the context itself while they fit (a context made for one
    // call then allocates nothing), then into chunks, allocated on first use and reused after
    // Clear(), so that a steady stream of calls allocates nothing. Long texts keep their own
    // string.
    static constexpr size_t kInlineSize = 128;
    static constexpr size_t kChunkSize = 4096;
    static constexpr size_t kLongText = 512;

    SessionState* m_state;
    size_t m_inlineUsed = 0;
    char m_inline[kInlineSize];
    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_chunk = 0; // the chunk being filled
    size_t m_used = 0;  // bytes used in it
    std::forward_list<std::string> m_long;
};

// An SQL function's logic: the arguments as SQLite passes them, the result as it would set it.
// Errors leave by RaiseSql (AutomationError with SQL Server's number and text).
using NativeFunction = SqlValue (*)(FunctionContext& ctx, const SqlValue* args, int argc);

} // namespace tsql
