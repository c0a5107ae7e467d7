#pragma once

#include <array>
#include <cstdint>

/**
    MT19937 with the standard seeding, giving the same numbers as std::mt19937 but a whole state's
    worth (624) at a time, in loops the compiler can vectorise: the dither draws two numbers per
    sample, and one at a time through std::mt19937 they cost more than the rest of the export.
    One instance per user; nothing allocates.
*/
class MersenneTwister
{
public:
    static constexpr int blockSize = 624;

    explicit MersenneTwister (std::uint32_t seed) noexcept;

    /** The next 624 outputs; valid until the next call. */
    const std::uint32_t* nextBlock() noexcept;

private:
    void twist() noexcept;

    std::array<std::uint32_t, blockSize> state {};
    std::array<std::uint32_t, blockSize> output {};
};
