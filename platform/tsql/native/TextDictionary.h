#pragma once
// The texts of the in-memory tables, each kept once and known by a number: a cell holds the
// number, copying a text between tables copies the number, and two texts are equal exactly
// when their numbers are. The form a text compares by under the TSQL collation (ASCII
// letters in lower case, trailing blanks gone) is numbered too, so that equality under the
// collation is a comparison of numbers as well.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/MemoryPool.h"

namespace tsql::native {

class TextDictionary {
public:
    static constexpr uint32_t kUnknown = 0; // no number: a text not (yet) in the dictionary

    TextDictionary();
    ~TextDictionary();
    TextDictionary(const TextDictionary&) = delete;
    TextDictionary& operator=(const TextDictionary&) = delete;

    // The number of the text, adding it when it is new.
    uint32_t Intern(std::string_view text);
    // The number of the text, or kUnknown when it is not held; only reads, so that threads
    // may look texts up at once while none is added.
    uint32_t Find(std::string_view text) const;
    // The text of a number; the view stays valid as long as the dictionary.
    std::string_view Text(uint32_t id) const { return m_texts[id]; }
    // The number of the text's form under the TSQL collation.
    uint32_t Folded(uint32_t id);
    // The same when it is known already, else kUnknown; only reads, so that threads may ask
    // at once while no text is added.
    uint32_t FoldedIfKnown(uint32_t id) const { return m_folded[id]; }
    size_t Size() const { return m_texts.size() - 1; }

    // The form a text compares by under the TSQL collation.
    static void Fold(std::string_view text, std::string& out);

private:
    std::string_view Store(std::string_view text);
    void Grow();

    struct Chunk {
        char* data;
        size_t size;
    };
    PoolVector<std::string_view> m_texts; // by number; [0] unused
    PoolVector<uint32_t> m_folded;        // by number; kUnknown until asked
    PoolVector<uint32_t> m_slots;         // open addressing: numbers, 0 = empty
    PoolVector<uint64_t> m_hashes;        // by number
    std::vector<Chunk> m_chunks;
    char* m_free = nullptr;
    size_t m_left = 0;
};

} // namespace tsql::native
