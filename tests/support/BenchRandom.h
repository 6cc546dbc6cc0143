#pragma once

#include <cstdint>

// The benchmarks' random numbers: splitmix64, small, fast and the same on every machine,
// so a generated page or index is the same in every run.
struct BenchRng
{
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double unit() { return double(next() >> 11) / double(uint64_t(1) << 53); }
    // In [0, n).
    int below(int n) { return int(next() % uint64_t(n)); }
};
