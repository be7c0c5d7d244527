#include "platform/tsql/TextOrder.h"

#include <iconv.h>

#include <atomic>

namespace tsql {

namespace {

// Sort rank of a character of the Basic Multilingual Plane under the Chinese collation: its
// GBK code, which orders the common characters by pinyin; characters outside GBK after them.
// Each character's rank is looked up the first time it is compared (a run compares few of the
// 65,536), each thread with a converter of its own; 0 marks one not looked up yet, as no rank
// is 0. Threads that look up the same character store the same rank.
std::atomic<uint32_t> g_ranks[0x10000];

class GbkConverter {
public:
    GbkConverter() : m_cd(iconv_open("GBK", "UTF-32LE")) {}
    ~GbkConverter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(m_cd);
        }
    }
    GbkConverter(const GbkConverter&) = delete;
    GbkConverter& operator=(const GbkConverter&) = delete;

    uint32_t Rank(uint32_t cp) {
        if (cp < 0x80 || m_cd == reinterpret_cast<iconv_t>(-1) || (cp >= 0xD800 && cp < 0xE000)) {
            return 0x10000 + cp;
        }
        unsigned char in[4] = {static_cast<unsigned char>(cp & 0xFF),
                               static_cast<unsigned char>((cp >> 8) & 0xFF), 0, 0};
        unsigned char out[8];
        char* pin = reinterpret_cast<char*>(in);
        char* pout = reinterpret_cast<char*>(out);
        size_t inLeft = 4, outLeft = sizeof out;
        const bool converted = iconv(m_cd, &pin, &inLeft, &pout, &outLeft) !=
                                   static_cast<size_t>(-1) &&
                               sizeof out - outLeft == 2;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return converted ? static_cast<uint32_t>(out[0]) << 8 | out[1] : 0x10000 + cp;
    }

private:
    iconv_t m_cd;
};

uint32_t RankOf(uint32_t cp) {
    if (cp >= 0x10000) {
        return 0x10000 + cp;
    }
    uint32_t rank = g_ranks[cp].load(std::memory_order_relaxed);
    if (rank == 0) {
        thread_local GbkConverter converter;
        rank = converter.Rank(cp);
        g_ranks[cp].store(rank, std::memory_order_relaxed);
    }
    return rank;
}

// Whole characters from the given offsets on, letters compared in lower case.
int CompareFolded(const unsigned char* a, int na, int ia, const unsigned char* b, int nb, int ib) {
    while (ia < na && ib < nb) {
        const uint32_t ca = TextOrder::LowerLetter(TextOrder::DecodeUtf8(a, na, ia));
        const uint32_t cb = TextOrder::LowerLetter(TextOrder::DecodeUtf8(b, nb, ib));
        if (ca != cb) {
            const uint32_t ra = RankOf(ca), rb = RankOf(cb);
            if (ra != rb) {
                return ra < rb ? -1 : 1;
            }
            return ca < cb ? -1 : 1;
        }
    }
    return ia < na ? 1 : ib < nb ? -1 : 0;
}

} // namespace

uint32_t TextOrder::DecodeUtf8(const unsigned char* s, int n, int& i) {
    uint32_t c = s[i];
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
    ++i;
    for (int k = 0; k < extra && i < n; ++k, ++i) {
        c = (c << 6) | (s[i] & 0x3F);
    }
    return c;
}

uint32_t TextOrder::LowerLetter(uint32_t cp) {
    if (cp < 0x80) {
        return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    }
    if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) ||
        (cp >= 0x410 && cp <= 0x42F) || (cp >= 0xFF21 && cp <= 0xFF3A)) {
        return cp + 0x20;
    }
    if (cp >= 0x400 && cp <= 0x40F) {
        return cp + 0x50;
    }
    // Greek capitals with tonos.
    if (cp == 0x386) {
        return 0x3AC;
    }
    if (cp >= 0x388 && cp <= 0x38A) {
        return cp + 0x25;
    }
    if (cp == 0x38C) {
        return 0x3CC;
    }
    if (cp == 0x38E || cp == 0x38F) {
        return cp + 0x3F;
    }
    // Latin Extended-A pairs its letters upper then lower, shifted by one after U+0138.
    if ((cp >= 0x100 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177) ||
        (cp >= 0x460 && cp <= 0x481) || (cp >= 0x48A && cp <= 0x4BF) ||
        (cp >= 0x4D0 && cp <= 0x52F)) {
        return cp % 2 == 0 ? cp + 1 : cp;
    }
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E) ||
        (cp >= 0x4C1 && cp <= 0x4CE)) {
        return cp % 2 == 1 ? cp + 1 : cp;
    }
    return cp == 0x178 ? 0xFF : cp;
}

uint32_t TextOrder::UpperLetter(uint32_t cp) {
    if (cp < 0x80) {
        return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
    }
    if (cp == 0xFF) {
        return 0x178;
    }
    if (cp == 0x3C2) { // final sigma
        return 0x3A3;
    }
    // The letter whose lower case this is: one of a few candidates.
    for (uint32_t candidate : {cp - 0x20, cp - 0x50, cp - 1, cp - 0x25, cp - 0x26, cp - 0x3F,
                               cp - 0x40}) {
        if (candidate != cp && LowerLetter(candidate) == cp) {
            return candidate;
        }
    }
    return cp;
}

int TextOrder::Compare(const char* a, int na, const char* b, int nb) {
    while (na > 0 && a[na - 1] == ' ') {
        --na;
    }
    while (nb > 0 && b[nb - 1] == ' ') {
        --nb;
    }
    int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') {
            ca = static_cast<unsigned char>(ca + 32);
        }
        if (cb >= 'A' && cb <= 'Z') {
            cb = static_cast<unsigned char>(cb + 32);
        }
        if (ca != cb) {
            if (ca >= 0x80 && cb >= 0x80) {
                // Both differ inside a multi-byte character: whole characters from here on,
                // in lower case (É equals é) and in the collation's order.
                int start = i;
                while (start > 0 && (static_cast<unsigned char>(a[start]) & 0xC0) == 0x80) {
                    --start;
                }
                return CompareFolded(reinterpret_cast<const unsigned char*>(a), na, start,
                                     reinterpret_cast<const unsigned char*>(b), nb, start);
            }
            return ca < cb ? -1 : 1;
        }
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

} // namespace tsql
