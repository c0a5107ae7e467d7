// Re-planning speed of a whole batch.
//
//   bench_plan_all   planAll over 10 000 entries in 500 groups (group mode) and per track,
//                    and group mode over 1 000 .. 100 000 entries with a fitted complexity,
//                    which must come out linear (a re-plan runs on the message thread).

#include "analysis/Analysis.h"
#include "texts/UiLanguage.h"

#include <benchmark/benchmark.h>

namespace
{
// A batch as an analysis leaves it: levels around -20 LUFS, peaks near full scale, some offsets
// and exclusions, members of a group spread over the whole batch.
std::vector<FileEntry> makeBatch (int entries, int groups)
{
    juce::Random random (7);
    std::vector<FileEntry> batch ((size_t) entries);
    for (int i = 0; i < entries; ++i)
    {
        auto& e = batch[(size_t) i];
        e.file = juce::File ("/music/album" + juce::String (i % groups) + "/track" + juce::String (i) + ".wav");
        e.relativePath = "album" + juce::String (i % groups) + "/track" + juce::String (i) + ".wav";
        e.groupKey = "album" + juce::String (i % groups);
        e.measuredAsLufs = true;
        e.measuredLevelDb = -30.0 + 20.0 * random.nextDouble();
        e.measuredPeakDb = -12.0 + 12.0 * random.nextDouble();
        e.userOffsetDb = i % 10 == 0 ? 3.0 : 0.0;
        e.excluded = i % 97 == 0;
        e.status = EntryStatus::analyzed;
    }
    return batch;
}

AppSettings settingsFor (GainMode gainMode)
{
    AppSettings s;
    s.targetMode = TargetMode::lufs;
    s.gainMode = gainMode;
    return s;
}

void run (benchmark::State& state, std::vector<FileEntry>& batch, const AppSettings& settings)
{
    setCurrentUiLanguage (AppSettings::languageEnglish);
    for (auto _ : state)
    {
        planAll (batch, settings); // re-planning a planned batch is what every setting change does
        benchmark::DoNotOptimize (batch.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) batch.size());
}

void groupMode10000Entries500Groups (benchmark::State& state)
{
    auto batch = makeBatch (10000, 500);
    run (state, batch, settingsFor (GainMode::group));
}

void trackMode10000Entries (benchmark::State& state)
{
    auto batch = makeBatch (10000, 500);
    run (state, batch, settingsFor (GainMode::track));
}

void groupModeScaling (benchmark::State& state)
{
    const auto entries = (int) state.range (0);
    auto batch = makeBatch (entries, std::max (1, entries / 20));
    run (state, batch, settingsFor (GainMode::group));
    state.SetComplexityN (entries);
}
} // namespace

BENCHMARK (groupMode10000Entries500Groups)->Unit (benchmark::kMillisecond);
BENCHMARK (trackMode10000Entries)->Unit (benchmark::kMillisecond);
BENCHMARK (groupModeScaling)->RangeMultiplier (10)->Range (1000, 100000)->Unit (benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
