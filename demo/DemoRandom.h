#pragma once
// Deterministic random numbers for the demo database: the same seed gives the same sequence on
// every platform (the standard library's distributions do not promise that).
#include <cstddef>
#include <cstdint>
#include <vector>

class DemoRandom {
public:
    explicit DemoRandom(uint64_t seed);

    uint64_t Next();
    // Whole number in [lo, hi], both ends included.
    int Between(int lo, int hi);
    // Real number in [0, 1).
    double Real();
    double RealBetween(double lo, double hi);
    bool Chance(double probability);
    // Index chosen by weight (weights need not add up to anything in particular).
    size_t Weighted(const std::vector<double>& weights);
    template <class T> const T& Pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(Between(0, static_cast<int>(items.size()) - 1))];
    }

private:
    uint64_t m_state[4];
};
