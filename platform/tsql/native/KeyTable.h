#pragma once
// Values as keys of joins, groups and DISTINCT: two values get the same key exactly when
// SQLite's comparison under the key's collation finds them equal (1 and 1.0 alike, 'A ' and
// 'a' under the TSQL collation), and a chained hash table over rows of such keys that gives
// the rows of a key in the order they were added.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/tsql/SqlValue.h"
#include "platform/memory/MemoryPool.h"
#include "platform/tsql/native/Relation.h"

namespace tsql::native {

struct Key {
    uint8_t kind = 0; // 0 null, 1 whole number, 2 other double, 3 text
    uint64_t bits = 0;
    bool operator==(const Key& o) const { return kind == o.kind && bits == o.bits; }
};

inline Key MakeKey(const SqlValue& v, Collation collation, TextDictionary& dictionary) {
    Key k;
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

// Rows by a key of `width` parts; the rows of one key come back in the order added.
class KeyTable {
public:
    static constexpr uint32_t kEnd = 0xFFFFFFFFu;

    explicit KeyTable(size_t width) : m_width(width) {}

    size_t Width() const { return m_width; }
    size_t Size() const { return m_rows.size(); }

    // Adds an entry (a row number and its key) and returns its position.
    uint32_t Add(const Key* key, uint32_t row) {
        const uint64_t h = Hash(key);
        if (m_heads.empty() || m_rows.size() * 2 >= m_heads.size()) {
            Rehash(m_heads.empty() ? 1024 : m_heads.size() * 2);
        }
        const uint32_t at = static_cast<uint32_t>(m_rows.size());
        m_rows.push_back(row);
        m_hashes.push_back(h);
        m_keys.insert(m_keys.end(), key, key + m_width);
        m_next.push_back(kEnd);
        Link(at, h);
        return at;
    }
    // The first entry of a key, or kEnd; Next() goes on to the entry added after it.
    uint32_t Find(const Key* key) const {
        if (m_heads.empty()) {
            return kEnd;
        }
        const uint64_t h = Hash(key);
        uint32_t at = m_heads[h & (m_heads.size() - 1)];
        while (at != kEnd && !Same(at, h, key)) {
            at = m_next[at];
        }
        return at;
    }
    uint32_t Next(uint32_t at) const {
        const uint64_t h = m_hashes[at];
        const Key* key = &m_keys[static_cast<size_t>(at) * m_width];
        at = m_next[at];
        while (at != kEnd && !Same(at, h, key)) {
            at = m_next[at];
        }
        return at;
    }
    uint32_t Row(uint32_t at) const { return m_rows[at]; }
    const Key* KeyAt(uint32_t at) const { return &m_keys[static_cast<size_t>(at) * m_width]; }

private:
    uint64_t Hash(const Key* key) const {
        uint64_t h = 0x12345678;
        for (size_t i = 0; i < m_width; ++i) {
            h = MixKey(h, key[i]);
        }
        return h;
    }
    bool Same(uint32_t at, uint64_t h, const Key* key) const {
        if (m_hashes[at] != h) {
            return false;
        }
        const Key* mine = &m_keys[static_cast<size_t>(at) * m_width];
        for (size_t i = 0; i < m_width; ++i) {
            if (!(mine[i] == key[i])) {
                return false;
            }
        }
        return true;
    }
    // Chains keep the order of adding: each bucket knows its last entry.
    void Link(uint32_t at, uint64_t h) {
        const size_t b = h & (m_heads.size() - 1);
        if (m_heads[b] == kEnd) {
            m_heads[b] = at;
        } else {
            m_next[m_tails[b]] = at;
        }
        m_tails[b] = at;
    }
    void Rehash(size_t buckets) {
        m_heads.assign(buckets, kEnd);
        m_tails.assign(buckets, kEnd);
        for (uint32_t at = 0; at < m_rows.size(); ++at) {
            m_next[at] = kEnd;
            Link(at, m_hashes[at]);
        }
    }

    size_t m_width;
    PoolVector<uint32_t> m_rows;
    PoolVector<uint64_t> m_hashes;
    PoolVector<Key> m_keys;
    PoolVector<uint32_t> m_next;
    PoolVector<uint32_t> m_heads;
    PoolVector<uint32_t> m_tails;
};

} // namespace tsql::native
