#pragma once
// Which of several source rows that set one target row an UPDATE keeps: the one whose order
// keys come last, each key compared as SQLite sorts (NULL first, numbers by value, texts
// byte by byte), the first key deciding, ties going to the next. The keys kept are copies,
// so that the values offered may be short-lived.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory/MemoryPool.h"
#include "platform/tsql/SqlValue.h"

namespace tsql::native {

class SourceRowChoice {
public:
    explicit SourceRowChoice(size_t width) : m_width(width) {}

    // The rows offered so far (slots 0..Count()-1).
    size_t Count() const { return m_slots; }
    // Room for as many slots, taken at once: the keys then never move as slots are added
    // (memory not reached is never touched).
    void Reserve(size_t slots) { m_keys.reserve(slots * m_width); }
    // Offers the `width` keys of a source row for `slot` (at most Count(): a new slot takes
    // them). True when they come after those kept for the slot, which they then replace.
    bool Offer(size_t slot, const SqlValue* keys);

private:
    // A key kept: a number as it is, a text by its place in m_texts.
    struct Key {
        SqlValue::Kind kind = SqlValue::Kind::Null;
        union {
            int64_t i = 0;
            double r;
        };
        uint32_t text = kNoText;
    };
    static constexpr uint32_t kNoText = UINT32_MAX;
    SqlValue Value(const Key& key) const;
    void Set(Key& key, const SqlValue& v);

    size_t m_width;
    size_t m_slots = 0;
    PoolVector<Key> m_keys; // m_width per slot
    std::vector<std::string> m_texts;
};

} // namespace tsql::native
