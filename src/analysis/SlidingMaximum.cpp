#include "analysis/SlidingMaximum.h"

SlidingMaximum::SlidingMaximum (int windowLength)
    : length (std::max (1, windowLength)),
      segment ((size_t) length, 0.0),
      suffix ((size_t) length + 1, 0.0)
{
}

void SlidingMaximum::reset() noexcept
{
    std::fill (segment.begin(), segment.end(), 0.0);
    std::fill (suffix.begin(), suffix.end(), 0.0);
    position = 0;
    prefix = 0.0;
}

void SlidingMaximum::skipZeros (int numValues) noexcept
{
    // The running value stays (the values are magnitudes, never under 0). A segment of zeros alone
    // leaves zeros as the next one's suffix maxima, with nothing to compare.
    for (int i = 0; i < numValues;)
    {
        const int run = std::min (numValues - i, length - position);
        const bool whole = run == length;
        if (! whole)
            std::fill_n (segment.data() + position, run, 0.0);
        i += run;
        position += run;
        if (position == length)
        {
            if (whole)
                std::fill_n (suffix.data(), length, 0.0);
            else
                closeSegment();
            position = 0;
            prefix = 0.0;
        }
    }
}

void SlidingMaximum::closeSegment() noexcept
{
    // The segment's suffix maxima serve the windows of the next one. Four quarters run side by
    // side, so that no value waits on the one after it, then each quarter takes in the larger of
    // those after it: comparisons round nothing, so this is the plain backward pass exactly.
    const int quarter = length / 4;
    const double* v = segment.data();
    double* out = suffix.data();
    double m[4] = { 0.0, 0.0, 0.0, 0.0 };
    const int ends[4] = { quarter, 2 * quarter, 3 * quarter, length };
    for (int r = length - 1; r >= 4 * quarter; --r) // the last quarter's few extra values
        out[r] = m[3] = std::max (m[3], v[r]);
    for (int j = quarter - 1; j >= 0; --j)
        for (int q = 0; q < 4; ++q)
            out[q * quarter + j] = m[q] = std::max (m[q], v[q * quarter + j]);
    for (int q = 2; q >= 0; --q)
    {
        const double after = out[ends[q]];
        for (int r = q * quarter; r < ends[q]; ++r)
            out[r] = std::max (out[r], after);
    }
}
