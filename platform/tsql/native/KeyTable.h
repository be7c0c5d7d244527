#pragma once
// Values as keys of joins, groups and DISTINCT: two values get the same key exactly when
// SQLite's comparison under the key's collation finds them equal (1 and 1.0 alike, 'A ' and
// 'a' under the TSQL collation), and a chained hash table over rows of such keys that gives
// the rows of a key in the order they were added.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/memory/MemoryPool.h"
#include "platform/tsql/SqlValue.h"
#include "platform/tsql/native/Relation.h"

namespace tsql::native {

// Plain data: arrays of keys are written on several threads before they are read, so none
// is cleared first (Key{} is the null key).
struct Key {
    uint8_t kind; // 0 null, 1 whole number, 2 other double, 3 text
    uint64_t bits;
    bool operator==(const Key& o) const { return kind == o.kind && bits == o.bits; }
};

inline Key MakeKey(const SqlValue& v, Collation collation, TextDictionary& dictionary) {
    Key k{};
    switch (v.kind) {
    case SqlValue::Kind::Integer:
        k.kind = 1;
        k.bits = static_cast<uint64_t>(v.i);
        break;
    case SqlValue::Kind::Real:
        if (v.r >= -9223372036854775808.0 && v.r < 9223372036854775808.0 &&
            v.r == static_cast<double>(static_cast<int64_t>(v.r))) {
            k.kind = 1;
            k.bits = static_cast<uint64_t>(static_cast<int64_t>(v.r));
        } else {
            k.kind = 2;
            std::memcpy(&k.bits, &v.r, sizeof v.r);
        }
        break;
    case SqlValue::Kind::Text: {
        uint32_t id = v.i > 0 ? static_cast<uint32_t>(v.i) : dictionary.Intern(v.s);
        if (collation == Collation::Tsql) {
            id = dictionary.Folded(id);
        }
        k.kind = 3;
        k.bits = id;
        break;
    }
    default:
        break;
    }
    return k;
}

inline uint64_t MixKey(uint64_t h, const Key& k) {
    uint64_t x = (k.bits + 0x9e3779b97f4a7c15ULL * (k.kind + 1)) ^ h;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// Rows by a key of `width` parts; the rows of one key come back in the order added. Each
// distinct key has one slot of an open-addressed table (a probe touches one array, not a
// chain spread over memory) and its rows form a list of their own.
class KeyTable {
public:
    static constexpr uint32_t kEnd = 0xFFFFFFFFu;

    explicit KeyTable(size_t width) : m_width(width) {}

    size_t Width() const { return m_width; }
    // The hash of a key of `width` parts.
    static uint64_t HashOf(const Key* key, size_t width) {
        uint64_t h = 0x12345678;
        for (size_t i = 0; i < width; ++i) {
            h = MixKey(h, key[i]);
        }
        return h;
    }
    // Room for this many distinct keys without growing on the way.
    void Reserve(size_t keys) {
        size_t size = m_slots.empty() ? 1024 : m_slots.size();
        while (size < (keys + 1) * 2) {
            size *= 2;
        }
        if (size > m_slots.size()) {
            Rehash(size);
        }
    }
    size_t Size() const { return m_rows.size(); }

    // Adds an entry (a row number and its key) and returns its position.
    uint32_t Add(const Key* key, uint32_t row) {
        bool added = false;
        const uint32_t first = FindOrAdd(key, row, added);
        if (added) {
            return first;
        }
        const uint32_t at = NewEntry(row);
        const uint32_t d = m_distinctOf[first];
        m_next[m_tails[d]] = at;
        m_tails[d] = at;
        return at;
    }
    // The first entry of the key; when there is none, an entry of `row` is added for it and
    // `added` set.
    uint32_t FindOrAdd(const Key* key, uint32_t row, bool& added) {
        return FindOrAdd(key, Hash(key), row, added);
    }
    // The same with the key's hash (HashOf) given.
    uint32_t FindOrAdd(const Key* key, uint64_t h, uint32_t row, bool& added) {
        if ((m_hashes.size() + 1) * 2 > m_slots.size()) {
            Grow();
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const uint64_t slot = m_slots[i];
            if (slot == 0) {
                const uint32_t d = static_cast<uint32_t>(m_hashes.size());
                const uint32_t at = NewEntry(row);
                m_slots[i] = (h & kTagMask) | (uint64_t{d} + 1);
                m_hashes.push_back(h);
                m_keys.insert(m_keys.end(), key, key + m_width);
                m_heads.push_back(at);
                m_tails.push_back(at);
                m_distinctOf[at] = d;
                added = true;
                return at;
            }
            const uint32_t d = static_cast<uint32_t>(slot) - 1;
            if ((slot & kTagMask) == (h & kTagMask) && SameKey(d, key)) {
                added = false;
                return m_heads[d];
            }
        }
    }
    // The first entry of a key, or kEnd; Next() goes on to the entry added after it.
    uint32_t Find(const Key* key) const {
        if (m_hashes.empty()) {
            return kEnd;
        }
        const uint64_t h = Hash(key);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const uint64_t slot = m_slots[i];
            if (slot == 0) {
                return kEnd;
            }
            const uint32_t d = static_cast<uint32_t>(slot) - 1;
            if ((slot & kTagMask) == (h & kTagMask) && SameKey(d, key)) {
                return m_heads[d];
            }
        }
    }
    uint32_t Next(uint32_t at) const { return m_next[at]; }
    uint32_t Row(uint32_t at) const { return m_rows[at]; }

private:
    // A slot: the high half of the key's hash, and its distinct key's number plus one (0 for
    // an empty slot). The low half of the hash chooses the slot.
    static constexpr uint64_t kTagMask = 0xFFFFFFFF00000000ULL;

    uint64_t Hash(const Key* key) const { return HashOf(key, m_width); }
    uint32_t NewEntry(uint32_t row) {
        const uint32_t at = static_cast<uint32_t>(m_rows.size());
        m_rows.push_back(row);
        m_next.push_back(kEnd);
        m_distinctOf.push_back(0);
        return at;
    }
    bool SameKey(uint32_t d, const Key* key) const {
        const Key* mine = &m_keys[static_cast<size_t>(d) * m_width];
        for (size_t i = 0; i < m_width; ++i) {
            if (!(mine[i] == key[i])) {
                return false;
            }
        }
        return true;
    }
    void Grow() { Rehash(m_slots.empty() ? 1024 : m_slots.size() * 2); }
    void Rehash(size_t size) {
        m_slots.assign(size, 0);
        const size_t mask = size - 1;
        for (size_t d = 0; d < m_hashes.size(); ++d) {
            const uint64_t h = m_hashes[d];
            size_t i = h & mask;
            while (m_slots[i] != 0) {
                i = (i + 1) & mask;
            }
            m_slots[i] = (h & kTagMask) | (uint64_t{d} + 1);
        }
    }

    size_t m_width;
    PoolVector<uint32_t> m_rows;       // by entry
    PoolVector<uint32_t> m_next;       // by entry: the key's next entry
    PoolVector<uint32_t> m_distinctOf; // by entry: its key's number
    PoolVector<uint64_t> m_slots;
    PoolVector<uint64_t> m_hashes; // by distinct key
    PoolVector<Key> m_keys;        // by distinct key, `m_width` each
    PoolVector<uint32_t> m_heads;  // by distinct key: its first entry
    PoolVector<uint32_t> m_tails;  // by distinct key: its last entry
};

} // namespace tsql::native
