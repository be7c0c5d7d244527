#include "demo/DemoRandom.h"

namespace {

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

DemoRandom::DemoRandom(uint64_t seed) {
    uint64_t x = seed;
    for (auto& s : m_state) {
        s = SplitMix(x);
    }
}

uint64_t DemoRandom::Next() {
    // xoshiro256**
    const uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
    const uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return result;
}

int DemoRandom::Between(int lo, int hi) {
    if (hi <= lo) {
        return lo;
    }
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    return static_cast<int>(lo + static_cast<int64_t>(Next() % span));
}

double DemoRandom::Real() {
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double DemoRandom::RealBetween(double lo, double hi) {
    return lo + (hi - lo) * Real();
}

bool DemoRandom::Chance(double probability) {
    return Real() < probability;
}

size_t DemoRandom::Weighted(const std::vector<double>& weights) {
    double total = 0;
    for (double w : weights) {
        total += w;
    }
    double r = Real() * total;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (r < weights[i]) {
            return i;
        }
        r -= weights[i];
    }
    return weights.empty() ? 0 : weights.size() - 1;
}
