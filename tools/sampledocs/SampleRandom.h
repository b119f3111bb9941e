#pragma once
// The generator's own random numbers and trigonometry: the same bytes from a
// seed on every machine, whatever the standard library's distributions or
// the mathematics library's last bits do.
#include <stdint.h>

namespace pxsample {

// SplitMix64 over a 64-bit state.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n (n > 0); the slight modulo bias does not matter here.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) % n); }
    int Range(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1))); }
    // [0, 1) with 53 bits.
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Roughly normal, mean 0 and deviation about 1: the sum of four 16-bit
    // uniforms from one draw.
    double Normalish() {
        const uint64_t v = Next();
        const uint32_t sum = static_cast<uint32_t>((v & 0xFFFF) + ((v >> 16) & 0xFFFF) + ((v >> 32) & 0xFFFF) + (v >> 48));
        return (static_cast<double>(sum) * (1.0 / 65536.0) - 2.0) * 1.7320508075688772;
    }
    bool Chance(double p) { return Unit() < p; }

private:
    uint64_t m_state;
};

// Seeds of separate streams from one seed.
inline uint64_t MixSeed(uint64_t seed, uint64_t stream) {
    Rng r(seed * 0x100000001B3ull + stream);
    return r.Next();
}

constexpr double kPi = 3.14159265358979323846;

// sin and cos from their series after reduction to [-pi/4, pi/4]: only
// additions, multiplications and divisions, rounded alike everywhere.
void SinCos(double x, double* s, double* c);
inline double Sin(double x) {
    double s, c;
    SinCos(x, &s, &c);
    return s;
}
inline double Cos(double x) {
    double s, c;
    SinCos(x, &s, &c);
    return c;
}

}  // namespace pxsample
