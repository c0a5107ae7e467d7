#pragma once

#include <algorithm>
#include <vector>

/**
    The largest of the last `length` values of a stream, after every value: van Herk and Gil-Werman's
    scheme with segments of `length` values counted from the start of the stream, so the window of
    any value is a suffix of the previous segment plus a prefix of its own. About three comparisons
    a value whatever the length and the block sizes, and exact (comparisons round nothing), so the
    result does not depend on how the stream is cut into blocks.

    For magnitudes: values before the first count as 0, and NaN values are passed over. Buffers are
    made at construction; nothing here allocates. Used from one thread.
*/
class SlidingMaximum
{
public:
    explicit SlidingMaximum (int length);

    /** Forgets every value, as if newly made; allocates nothing. */
    void reset() noexcept;

    /** Feeds the values and calls sink (i, m) with m, the largest of the last `length` values up to
        and including in[i], in order; inline, so that the caller's loop and this one are one. */
    template <class Sink>
    void process (const double* in, int numValues, Sink&& sink) noexcept;

    /** Feeds numValues zeros, as process() would, when no one needs the maxima after them. */
    void skipZeros (int numValues) noexcept;

private:
    void closeSegment() noexcept;

    int length = 1;
    std::vector<double> segment; // the current segment's values so far
    std::vector<double> suffix;  // suffix[r]: the largest of the previous segment from r on; suffix[length] = 0
    int position = 0;            // of the next value within the current segment
    double prefix = 0.0;         // the largest of the current segment so far
};

template <class Sink>
void SlidingMaximum::process (const double* in, int numValues, Sink&& sink) noexcept
{
    // Locals, so that the running value stays in a register though the sink's stores could alias it.
    double running = prefix;
    int at = position;
    double* seg = segment.data();
    const double* older = suffix.data() + 1;
    for (int i = 0; i < numValues;)
    {
        // A run within the current segment: its window's older part is the previous segment's
        // suffix from one past the same position.
        const int run = std::min (numValues - i, length - at);
        for (int j = 0; j < run; ++j)
        {
            const double v = in[i + j];
            seg[at + j] = v;
            running = std::max (running, v); // the running value first: a NaN leaves it as it is
            sink (i + j, std::max (older[at + j], running));
        }
        i += run;
        at += run;
        if (at == length)
        {
            closeSegment();
            at = 0;
            running = 0.0;
        }
    }
    position = at;
    prefix = running;
}
