// Measuring a file from bytes: the import's channel check, then the analysis, through the same
// format manager and readers the import uses. Built once per importable extension
// (SONALTO_FUZZ_EXTENSION), since the extension decides which reader is tried first.

#include "FuzzCheck.h"
#include "ScratchFile.h"

#include "analysis/Analysis.h"

#ifndef SONALTO_FUZZ_MAX_FRAMES
#define SONALTO_FUZZ_MAX_FRAMES (1 << 15)
#endif

namespace
{
constexpr juce::int64 maxFrames = SONALTO_FUZZ_MAX_FRAMES;

// What every caller relies on: an invalid measurement names its reason for the table and the report.
void checkMeasurement (const LevelMeasurement& m)
{
    fuzzRequire (m.valid != (m.failure != MeasurementFailure::none), "validity and the failure disagree");
    fuzzRequire (m.clippedSamples >= 0, "a negative clipped-sample count");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::AudioFormatManager formats;
    static const bool registered = (registerAudioFormats (formats), true);
    static const ScratchFile input ("input" SONALTO_FUZZ_EXTENSION);
    (void) registered;

    input.write (data, size);

    const auto channels = checkChannels (formats, input.file());
    if (! channels.ok)
        return 0; // the import refuses it; nothing measures it

    // A few bytes can describe hours of audio (FLAC's constant frames, a header's length), and
    // measuring takes time in proportion: such inputs would only stall the run.
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input.file()));
    if (reader == nullptr || reader->lengthInSamples > maxFrames)
        return 0;

    AnalysisOptions options;
    options.collectWaveform = true;
    checkMeasurement (analyzeFile (formats, input.file(), options));

    options.mode = TargetMode::rms;
    options.measureTruePeak = false;
    checkMeasurement (analyzeFile (formats, input.file(), options));
    return 0;
}
