#include "export/MersenneTwister.h"

#include <cstddef>

namespace
{
constexpr int n = MersenneTwister::blockSize;
constexpr int m = 397;
constexpr std::uint32_t matrixA = 0x9908b0dfu;
constexpr std::uint32_t upperMask = 0x80000000u;
constexpr std::uint32_t lowerMask = 0x7fffffffu;

inline std::uint32_t mix (std::uint32_t current, std::uint32_t next, std::uint32_t far) noexcept
{
    const std::uint32_t y = (current & upperMask) | (next & lowerMask);
    return far ^ (y >> 1) ^ ((0u - (y & 1u)) & matrixA);
}
} // namespace

MersenneTwister::MersenneTwister (std::uint32_t seed) noexcept
{
    state[0] = seed;
    for (int i = 1; i < n; ++i)
        state[(std::size_t) i] = 1812433253u * (state[(std::size_t) i - 1] ^ (state[(std::size_t) i - 1] >> 30)) + (std::uint32_t) i;
}

void MersenneTwister::twist() noexcept
{
    auto* s = state.data();
    // Three runs with fixed distances between what is read and what is written, so that each
    // loop vectorises: the far word lies ahead (not yet renewed), then 227 behind (renewed).
    for (int i = 0; i < n - m; ++i)
        s[i] = mix (s[i], s[i + 1], s[i + m]);
    for (int i = n - m; i < n - 1; ++i)
        s[i] = mix (s[i], s[i + 1], s[i + m - n]);
    s[n - 1] = mix (s[n - 1], s[0], s[m - 1]);
}

const std::uint32_t* MersenneTwister::nextBlock() noexcept
{
    twist();
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t y = state[(std::size_t) i];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        output[(std::size_t) i] = y;
    }
    return output.data();
}
