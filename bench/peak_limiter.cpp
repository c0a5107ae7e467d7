// The true-peak limiter: how transparent it is and what it costs.
//
//   bench_peak_limiter   first prints its quality figures: on a 1 kHz sine 3 dB over a -1 dBTP
//                        ceiling, once settled, the gain reduction's ripple and the output's THD+N
//                        (the fundamental removed by a least-squares fit); on pink noise with drum
//                        hits, the reduction at each hit and just before the next one; the
//                        allocations made by process() over many blocks; the limiter's cost per
//                        frame against the true-peak meter's (CPU cycles, or CPU time where they
//                        cannot be counted; the two take turns), on drum hits over pink noise
//                        (limited now and then, as music is) and on loud noise (limited throughout,
//                        the worst case), the latter also in the render's blocks of 65536 frames
//                        rather than 512. Then the Google Benchmark cases, on the loud noise: items
//                        per second = stereo frames per CPU-second, in blocks of 512.

#include "ProgramMaterial.h"
#include "analysis/Analysis.h"
#include "export/LevelledBlockCopy.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <numbers>
#include <random>
#include <string_view>

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace
{
std::atomic<long> allocations { 0 };
}

void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double ceilingDb = -1.0;
constexpr int blockFrames = 512;

double toDb (double gain) { return 20.0 * std::log10 (gain); }

struct Stereo
{
    std::vector<float> left, right;
    int frames() const { return (int) left.size(); }
};

/** Runs the limiter over the signal in blocks, as a stream: the output is delayed by the latency. */
Stereo limitStream (const Stereo& input, PeakLimiter& limiter)
{
    Stereo out = input;
    for (int start = 0; start < out.frames(); start += blockFrames)
    {
        float* channels[] = { out.left.data() + start, out.right.data() + start };
        limiter.process (channels, std::min (blockFrames, out.frames() - start));
    }
    return out;
}

/** The gain applied at each output frame, read where the delayed input is loud enough to divide by;
    NaN elsewhere. */
std::vector<double> appliedGain (const Stereo& input, const Stereo& output, int latency)
{
    std::vector<double> gain ((size_t) output.frames(), std::nan (""));
    for (int n = latency; n < output.frames(); ++n)
    {
        const double in = input.left[(size_t) (n - latency)];
        if (std::abs (in) > 1.0e-3)
            gain[(size_t) n] = output.left[(size_t) n] / in;
    }
    return gain;
}

void sineFigures()
{
    const double amplitude = std::pow (10.0, (ceilingDb + 3.0) / 20.0);
    const int frames = (int) sampleRate * 4;
    Stereo input { std::vector<float> ((size_t) frames), {} };
    for (int n = 0; n < frames; ++n)
        input.left[(size_t) n] = (float) (amplitude * std::sin (2.0 * std::numbers::pi * 1000.0 * n / sampleRate));
    input.right = input.left;

    PeakLimiter limiter (2, sampleRate, ceilingDb);
    const auto output = limitStream (input, limiter);
    const auto gain = appliedGain (input, output, limiter.getLatencyFrames());

    // Settled: from the second second on.
    const int from = (int) sampleRate, to = frames;
    double lowest = 1.0e9, highest = -1.0e9;
    for (int n = from; n < to; ++n)
        if (! std::isnan (gain[(size_t) n]) && std::abs (input.left[(size_t) (n - limiter.getLatencyFrames())]) > 0.3 * amplitude)
        {
            lowest = std::min (lowest, toDb (gain[(size_t) n]));
            highest = std::max (highest, toDb (gain[(size_t) n]));
        }

    // THD+N: fit a*sin + b*cos + c at 1 kHz by least squares (over whole periods the normal
    // equations are diagonal), remove it, and compare the residual's power with the fundamental's.
    const int periods = (to - from) / 48 * 48;
    double s = 0, c = 0, dc = 0;
    for (int n = from; n < from + periods; ++n)
    {
        const double phase = 2.0 * std::numbers::pi * 1000.0 * n / sampleRate;
        s += output.left[(size_t) n] * std::sin (phase);
        c += output.left[(size_t) n] * std::cos (phase);
        dc += output.left[(size_t) n];
    }
    const double a = 2.0 * s / periods, b = 2.0 * c / periods, offset = dc / periods;
    double residual = 0;
    for (int n = from; n < from + periods; ++n)
    {
        const double phase = 2.0 * std::numbers::pi * 1000.0 * n / sampleRate;
        const double e = output.left[(size_t) n] - (a * std::sin (phase) + b * std::cos (phase) + offset);
        residual += e * e;
    }
    const double fundamentalPower = (a * a + b * b) / 2.0;
    const double thdN = 10.0 * std::log10 ((residual / periods) / fundamentalPower);

    const auto stats = limiter.getStats();
    std::printf ("1 kHz sine at %+.1f dBFS, ceiling %.1f dBTP, %d Hz, look-ahead %.1f ms, release %.0f ms\n",
                 toDb (amplitude), ceilingDb, (int) sampleRate, PeakLimiter::lookAheadMs, PeakLimiter::releaseMs);
    std::printf ("  settled gain reduction %.3f .. %.3f dB: ripple %.4f dB (goal <= 0.1)\n", -highest, -lowest, highest - lowest);
    std::printf ("  output level %.3f dBFS, THD+N %.1f dB (goal <= -60), largest reduction %.3f dB\n",
                 toDb (std::sqrt (a * a + b * b)), thdN, stats.maxGainReductionDb);
}

/** Pink noise (Kellet's filter) at about -24 dBFS RMS with a drum hit every 500 ms: a decaying 60 Hz
    thump under a burst of noise, its peak well over the ceiling. Returns the hits' first frames. */
Stereo drumsOverPinkNoise (int frames, std::vector<int>& hits)
{
    std::mt19937 rng (7);
    std::normal_distribution<double> white (0.0, 1.0);
    Stereo signal { std::vector<float> ((size_t) frames), std::vector<float> ((size_t) frames) };
    for (auto* channel : { &signal.left, &signal.right })
    {
        material::PinkFilter pink;
        for (auto& x : *channel)
            x = (float) (0.0063 * 0.2 * pink.next (white (rng)) * 1.6);
    }
    std::uniform_real_distribution<double> burst (-1.0, 1.0);
    const int spacing = (int) (0.5 * sampleRate);
    for (int hit = spacing / 2; hit + spacing <= frames; hit += spacing)
    {
        hits.push_back (hit);
        for (int n = 0; n < spacing / 2; ++n)
        {
            const double t = n / sampleRate;
            const double thump = 1.3 * std::exp (-t / 0.06) * std::sin (2.0 * std::numbers::pi * 60.0 * t);
            const double snap = 0.5 * std::exp (-t / 0.008) * burst (rng);
            signal.left[(size_t) (hit + n)] += (float) (thump + snap);
            signal.right[(size_t) (hit + n)] += (float) (0.9 * thump + snap);
        }
    }
    return signal;
}

double medianDb (const std::vector<double>& gain, int from, int to)
{
    std::vector<double> values;
    for (int n = from; n < to; ++n)
        if (! std::isnan (gain[(size_t) n]))
            values.push_back (toDb (gain[(size_t) n]));
    if (values.empty())
        return 0.0;
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

void drumFigures()
{
    std::vector<int> hits;
    const auto input = drumsOverPinkNoise ((int) sampleRate * 6, hits);
    PeakLimiter limiter (2, sampleRate, ceilingDb);
    const auto output = limitStream (input, limiter);
    const int latency = limiter.getLatencyFrames();
    const auto gain = appliedGain (input, output, latency);

    std::printf ("Pink noise with a drum hit every 500 ms, ceiling %.1f dBTP\n", ceilingDb);
    std::printf ("  hit at   largest reduction   reduction 20 ms before the next hit\n");
    for (size_t i = 0; i + 1 < hits.size(); ++i)
    {
        const int start = hits[i] + latency, next = hits[i + 1] + latency;
        double lowest = 0.0;
        for (int n = start - latency; n < start + (int) (0.1 * sampleRate); ++n)
            if (! std::isnan (gain[(size_t) n]))
                lowest = std::min (lowest, toDb (gain[(size_t) n]));
        const int before = next - latency - (int) (0.02 * sampleRate);
        std::printf ("  %5.2f s   %8.2f dB          %8.3f dB\n", hits[i] / sampleRate, -lowest,
                     -medianDb (gain, before - (int) (0.01 * sampleRate), before));
    }
    const auto stats = limiter.getStats();
    std::printf ("  overall: largest reduction %.2f dB, limited %.1f%% of the time\n", stats.maxGainReductionDb, 100.0 * stats.limitedShare);
}

Stereo loudNoise (int frames)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.2f, 1.2f);
    Stereo s { std::vector<float> ((size_t) frames), std::vector<float> ((size_t) frames) };
    for (auto& x : s.left)
        x = dist (rng);
    for (auto& x : s.right)
        x = dist (rng);
    return s;
}

void allocationFigures()
{
    auto signal = loudNoise (blockFrames * 1000);
    PeakLimiter limiter (2, sampleRate, ceilingDb);
    const long before = allocations.load();
    for (int start = 0; start < signal.frames(); start += blockFrames)
    {
        float* channels[] = { signal.left.data() + start, signal.right.data() + start };
        limiter.process (channels, blockFrames);
    }
    std::printf ("Allocations in process() over %d blocks of %d stereo frames: %ld\n", signal.frames() / blockFrames,
                 blockFrames, allocations.load() - before);
}

/** This thread's user-mode CPU cycles where the kernel lets us count them (perf events), else its
    CPU time in nanoseconds. Cycles hold still on a shared machine where the clock rate and the
    time slices do not. */
class CpuCounter
{
public:
    CpuCounter()
    {
        perf_event_attr attr {};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof (attr);
        attr.config = PERF_COUNT_HW_CPU_CYCLES;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd = (int) syscall (__NR_perf_event_open, &attr, 0, -1, -1, 0);
    }
    ~CpuCounter()
    {
        if (fd >= 0)
            close (fd);
    }
    const char* unit() const { return fd >= 0 ? "cycles" : "ns of CPU time"; }
    double now() const
    {
        long long value = 0;
        if (fd >= 0 && read (fd, &value, sizeof (value)) == (ssize_t) sizeof (value))
            return (double) value;
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return 1.0e9 * (double) t.tv_sec + (double) t.tv_nsec;
    }

private:
    int fd = -1;
};

double quantile (std::vector<double> values, double q)
{
    std::sort (values.begin(), values.end());
    return values[(size_t) (q * (double) (values.size() - 1))];
}

/**
    The cost of each per stereo frame over the same signal in blocks of frames: the two take turns
    in bursts of about 51200 frames, so that both see the same load on a shared machine. The figures
    are the lower quartiles of the bursts (the least disturbed) and the median of the ratios burst
    by burst.
*/
void costFigures (const char* what, const Stereo& signal, bool oneBlock = false, int frames = blockFrames)
{
    const int burst = std::max (1, 100 * blockFrames / frames);
    const CpuCounter counter;
    auto work = signal;
    TruePeakMeter meter (2, sampleRate);
    PeakLimiter limiter (2, sampleRate, ceilingDb);
    std::vector<double> meterCost, limiterCost, ratios;
    const int blocks = oneBlock ? 30 * burst : signal.frames() / frames;
    // With oneBlock, the signal's first block over and over, as the Google Benchmark cases run it:
    // each turn copies it into place first (both do, as there), and everything stays in L1.
    // Otherwise the limiter's bursts get their stretch of the signal afresh, untimed: limited in
    // place, the second and third passes would see material already at the ceiling, which costs
    // it less than the meter's loud material does.
    auto at = [oneBlock, frames] (auto& s, int b) {
        const int from = oneBlock ? 0 : b * frames;
        return std::make_pair (s.left.data() + from, s.right.data() + from);
    };
    auto refresh = [&] (int b) {
        if (oneBlock)
        {
            std::copy_n (signal.left.data(), frames, work.left.data());
            std::copy_n (signal.right.data(), frames, work.right.data());
        }
        return at (work, b);
    };
    for (int pass = 0; pass < 3; ++pass)
        for (int first = 0; first + burst <= blocks; first += burst)
        {
            if (! oneBlock)
                for (auto [from, to] : { std::pair (&signal.left, &work.left), std::pair (&signal.right, &work.right) })
                    std::copy_n (from->data() + first * frames, burst * frames, to->data() + first * frames);
            const double t0 = counter.now();
            for (int b = first; b < first + burst; ++b)
            {
                const auto [left, right] = oneBlock ? refresh (b) : at (signal, b);
                const float* channels[] = { left, right };
                meter.process (channels, frames);
            }
            const double t1 = counter.now();
            for (int b = first; b < first + burst; ++b)
            {
                const auto [left, right] = refresh (b);
                float* channels[] = { left, right };
                limiter.process (channels, frames);
            }
            const double t2 = counter.now();
            meterCost.push_back ((t1 - t0) / (burst * (double) frames));
            limiterCost.push_back ((t2 - t1) / (burst * (double) frames));
            ratios.push_back ((t2 - t1) / (t1 - t0));
        }
    benchmark::DoNotOptimize (meter.finish());
    benchmark::DoNotOptimize (work.left.data());
    const double m = quantile (meterCost, 0.25), l = quantile (limiterCost, 0.25);
    std::printf ("Cost per stereo frame, %s: true-peak meter %.1f, limiter %.1f %s: %.2fx (burst by burst: median %.2fx, "
                 "quartiles %.2f .. %.2f; goal <= 1.5x)\n",
                 what, m, l, counter.unit(), l / m, quantile (ratios, 0.5), quantile (ratios, 0.25), quantile (ratios, 0.75));
}

void costFigures()
{
    // Music-like material, where the peaks pass the ceiling now and then (the usual case), and
    // noise over the ceiling in every frame (the worst case: every stage runs everywhere).
    std::vector<int> hits;
    costFigures ("drum hits over pink noise", drumsOverPinkNoise ((int) sampleRate * 20, hits));
    costFigures ("loud noise, limited throughout", loudNoise ((int) sampleRate * 20));
    costFigures ("one block of loud noise over and over", loudNoise (blockFrames), true);
    // The blocks the analysis and the export read a file in, for both.
    costFigures ("loud noise in the render's blocks of 65536", loudNoise ((int) sampleRate * 20), false,
                 LevelledBlockCopy::blockFrames);
}

void meter (benchmark::State& state)
{
    const auto signal = loudNoise (blockFrames);
    auto work = signal;
    const float* channels[] = { work.left.data(), work.right.data() };
    TruePeakMeter m (2, sampleRate);
    for (auto _ : state)
    {
        work = signal; // as the limiter's case does
        m.process (channels, blockFrames);
    }
    benchmark::DoNotOptimize (m.finish());
    state.SetItemsProcessed (state.iterations() * blockFrames);
}

void limiter (benchmark::State& state)
{
    const auto signal = loudNoise (blockFrames);
    auto work = signal;
    float* channels[] = { work.left.data(), work.right.data() };
    PeakLimiter l (2, sampleRate, ceilingDb);
    for (auto _ : state)
    {
        work = signal; // limiting in place: give it the loud block again
        l.process (channels, blockFrames);
    }
    state.SetItemsProcessed (state.iterations() * blockFrames);
}
} // namespace

/** 40000 blocks of 512 frames of loud noise through the meter or the limiter, the block refreshed
    each time as in the Google Benchmark cases: a run to count with perf stat or record. */
void profileOne (bool limit)
{
    const auto signal = loudNoise (blockFrames);
    auto work = signal;
    float* channels[] = { work.left.data(), work.right.data() };
    TruePeakMeter m (2, sampleRate);
    PeakLimiter l (2, sampleRate, ceilingDb);
    for (int b = 0; b < 40000; ++b)
    {
        work = signal;
        if (limit)
            l.process (channels, blockFrames);
        else
            m.process (channels, blockFrames);
    }
    benchmark::DoNotOptimize (m.finish());
    benchmark::DoNotOptimize (work.left.data());
}

BENCHMARK (meter)->MeasureProcessCPUTime();
BENCHMARK (limiter)->MeasureProcessCPUTime();

int main (int argc, char** argv)
{
    if (argc > 1 && std::string_view (argv[1]) == "--costs") // the cost figures alone
    {
        costFigures();
        return 0;
    }
    if (argc > 2 && std::string_view (argv[1]) == "--profile") // one of the two alone, for a profiler
    {
        profileOne (std::string_view (argv[2]) == "limiter");
        return 0;
    }
    sineFigures();
    drumFigures();
    allocationFigures();
    costFigures();
    std::fflush (stdout);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
