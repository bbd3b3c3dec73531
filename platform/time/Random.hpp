#pragma once

#include <cstdint>
#include <random>

namespace platform {

// The program's one source of random numbers, seeded once (the app's --seed) so that a
// headless run repeats exactly. Draws are computed here rather than by the standard
// distributions, whose results differ between standard libraries.
class Random {
public:
    explicit Random(std::uint64_t seed = 1)
        : engine_(seed)
        , seed_(seed) {}

    // Uniform in [0, 1).
    [[nodiscard]] double nextDouble() { return static_cast<double>(engine_() >> 11U) * 0x1.0p-53; }
    // Uniform whole number from min to max, both included.
    [[nodiscard]] std::int64_t nextInt(std::int64_t min, std::int64_t max);

    void reseed(std::uint64_t seed) {
        seed_ = seed;
        engine_.seed(seed);
    }
    [[nodiscard]] std::uint64_t seed() const { return seed_; }

private:
    std::mt19937_64 engine_;
    std::uint64_t seed_;
};

} // namespace platform
