#include "platform/tsql/TextOrder.h"

#include <iconv.h>

#include <atomic>

namespace tsql {

namespace {

// Sort rank of a character under the Chinese collation: ASCII characters (in lower case)
// first, by their code; then the characters of the Basic Multilingual Plane that GBK holds, by
// their GBK code, which orders the common Chinese characters by pinyin; then every other
// character, and every byte that is no UTF-8, by its code. Ties (two characters of one GBK
// code) are broken by the code point, so that the order of characters is total.
// Each character's GBK rank is looked up the first time it is compared (a run compares few of
// the 65,536), each thread with a converter of its own; 0 marks one not looked up yet, as no
// rank beyond ASCII is 0. Threads that look up the same character store the same rank.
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

    // A character of the Basic Multilingual Plane beyond ASCII.
    uint32_t Rank(uint32_t cp) {
        if (m_cd == reinterpret_cast<iconv_t>(-1) || (cp >= 0xD800 && cp < 0xE000)) {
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
        // A two-byte GBK code is at least 0x8140: above every ASCII rank.
        return converted ? static_cast<uint32_t>(out[0]) << 8 | out[1] : 0x10000 + cp;
    }

private:
    iconv_t m_cd;
};

uint32_t RankOf(uint32_t cp) {
    if (cp < 0x80) {
        return cp;
    }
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

// TextOrder::DecodeUtf8, with the characters most texts hold taken here: ASCII, and the
// well-formed three-byte characters whose lead byte admits every continuation (Chinese among
// them).
inline uint32_t NextCharacter(const unsigned char* s, int n, int& i) {
    const uint32_t lead = s[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if (lead >= 0xE1 && lead <= 0xEC && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 &&
        (s[i + 2] & 0xC0) == 0x80) {
        const uint32_t cp = (lead & 0x0F) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
        i += 3;
        return cp;
    }
    return TextOrder::DecodeUtf8(s, n, i);
}

// Two unequal characters in lower case: by their rank, a tie by code point.
int CompareUnequalLower(uint32_t ca, uint32_t cb) {
    const uint32_t ra = RankOf(ca), rb = RankOf(cb);
    if (ra != rb) {
        return ra < rb ? -1 : 1;
    }
    return ca < cb ? -1 : 1;
}

// Whole characters from the given offsets on (the start of a character in both texts, all
// before it equal), letters compared in lower case.
int CompareFolded(const unsigned char* a, int na, int ia, const unsigned char* b, int nb, int ib) {
    while (ia < na && ib < nb) {
        const uint32_t ca = TextOrder::LowerLetter(NextCharacter(a, na, ia));
        const uint32_t cb = TextOrder::LowerLetter(NextCharacter(b, nb, ib));
        if (ca != cb) {
            return CompareUnequalLower(ca, cb);
        }
    }
    return ia < na ? 1 : ib < nb ? -1 : 0;
}

// The start of the character that the byte at `at` belongs to, in a text whose bytes before
// `at` are those of `s` (two texts equal up to there share it). A byte below 0x80 or from
// 0xC0 up always starts a character (an ASCII one, or a sequence or a stray byte); a
// continuation byte belongs to a lead at most three bytes before it, or stands alone.
int CharacterStart(const unsigned char* s, int at) {
    for (int k = 1; k <= 3 && at - k >= 0; ++k) {
        const unsigned char c = s[at - k];
        if (c < 0x80) {
            break;
        }
        if (c >= 0xC0) {
            return at - k;
        }
    }
    return at;
}

} // namespace

uint32_t TextOrder::DecodeUtf8(const unsigned char* s, int n, int& i) {
    const uint32_t lead = s[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = 0;
    uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        least = 0x10000;
    }
    if (extra > 0 && i + extra < n) {
        uint32_t cp = lead & (0x3Fu >> extra);
        bool valid = true;
        for (int k = 1; k <= extra && valid; ++k) {
            const uint32_t c = s[i + k];
            valid = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3F);
        }
        if (valid && cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp < 0xE000)) {
            i += extra + 1;
            return cp;
        }
    }
    ++i;
    return 0xDC00 | lead; // a byte that starts no character, alone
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

int TextOrder::CompareCharacters(uint32_t a, uint32_t b) {
    a = LowerLetter(a);
    b = LowerLetter(b);
    return a == b ? 0 : CompareUnequalLower(a, b);
}

int TextOrder::Compare(const char* a, int na, const char* b, int nb) {
    while (na > 0 && a[na - 1] == ' ') {
        --na;
    }
    while (nb > 0 && b[nb - 1] == ' ') {
        --nb;
    }
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    const int n = na < nb ? na : nb;
    for (int i = 0; i < n; ++i) {
        unsigned char ca = ua[i];
        unsigned char cb = ub[i];
        if (ca >= 'A' && ca <= 'Z') {
            ca = static_cast<unsigned char>(ca + 32);
        }
        if (cb >= 'A' && cb <= 'Z') {
            cb = static_cast<unsigned char>(cb + 32);
        }
        if (ca != cb) {
            if (ca < 0x80 && cb < 0x80) {
                return ca < cb ? -1 : 1;
            }
            // A character beyond ASCII on either side: whole characters from the one this
            // byte belongs to, in lower case (É equals é) and in the collation's order.
            const int start = CharacterStart(ua, i);
            return CompareFolded(ua, na, start, ub, nb, start);
        }
    }
    if (na == nb) {
        return 0;
    }
    // The shorter text ends inside a character of the longer one only where it is no UTF-8;
    // then whole characters decide as above.
    const unsigned char next = na > nb ? ua[n] : ub[n];
    if ((next & 0xC0) == 0x80) {
        const int start = CharacterStart(ua, n);
        return CompareFolded(ua, na, start, ub, nb, start);
    }
    return na < nb ? -1 : 1;
}

} // namespace tsql
