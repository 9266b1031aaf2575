#pragma once
// The soak's only source of choices: one generator from the seed, drawn in a fixed order, so
// that a seed always gives the same actions with the same parameters.
#include <cstdint>
#include <random>
#include <vector>

class SoakRandom {
  public:
    explicit SoakRandom(std::uint64_t seed) : engine_(seed) {}
    // 0 <= result < count (count > 0); the same on every library, unlike the distributions.
    int Index(int count) { return int(engine_() % std::uint64_t(count)); }
    int Between(int low, int high) { return low + Index(high - low + 1); }
    double Fraction() { return double(engine_() >> 11) / double(1ull << 53); }
    bool Chance(double probability) { return Fraction() < probability; }
    // An index into weights, each chosen in proportion to its weight.
    int Weighted(const std::vector<int>& weights) {
        int total = 0;
        for (int w : weights) total += w;
        int pick = Index(total);
        for (size_t i = 0; i < weights.size(); ++i) {
            if (pick < weights[i]) return int(i);
            pick -= weights[i];
        }
        return int(weights.size()) - 1;
    }

  private:
    std::mt19937_64 engine_;
};
