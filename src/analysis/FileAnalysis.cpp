#include "analysis/FileAnalysis.h"

#include "analysis/Decibels.h"
#include "analysis/LoudnessMeter.h"
#include "analysis/PeakLimiter.h"
#include "analysis/SampleLevelStats.h"
#include "analysis/TruePeakMeter.h"
#include "batch/LevelFloor.h"

#include <algorithm>

#include <optional>

namespace
{
constexpr int blockFrames = 65536;

void applyGain (juce::AudioBuffer<float>& buffer, int numFrames, const AnalysisOptions& options)
{
    if (isUnityGain (options.gainLinear))
        return;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), (float) options.gainLinear, numFrames);
}

void clampToFullScale (juce::AudioBuffer<float>& buffer, int numFrames, const AnalysisOptions& options)
{
    if (! options.clampToFullScale)
        return;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clip (buffer.getWritePointer (ch), buffer.getReadPointer (ch), -1.0f, 1.0f, numFrames);
}

struct Meters
{
    SampleLevelStats stats;
    TruePeakMeter truePeak;
    LoudnessMeter loudness;
};

// Once a reader is open: read, meter, then turn the meters into the record.
void measure (juce::AudioFormatReader& reader, const AnalysisOptions& options, LevelMeasurement& m)
{
    const int numChannels = (int) reader.numChannels;
    const juce::int64 length = reader.lengthInSamples;
    const double threshold = silenceThresholdLinear (options.silenceThresholdDbfs);
    const bool lufsMode = options.mode == TargetMode::lufs;

    Meters meters { SampleLevelStats (length, options.collectWaveform ? 512 : 0),
                    TruePeakMeter (numChannels, options.measureTruePeak ? reader.sampleRate : 0.0),
                    LoudnessMeter (numChannels, lufsMode ? reader.sampleRate : 0.0) };
    juce::AudioBuffer<float> buffer (numChannels, (int) std::min<juce::int64> (blockFrames, length));
    std::optional<PeakLimiter> limiter;
    if (options.limitPeaks)
        limiter.emplace (numChannels, reader.sampleRate, options.limitCeilingDb);
    auto meterBlock = [&] (int frames) {
        clampToFullScale (buffer, frames, options);
        const auto* const* channels = buffer.getArrayOfReadPointers();
        meters.stats.add (channels, numChannels, frames, threshold);
        if (options.measureTruePeak)
            meters.truePeak.process (channels, frames);
        if (lufsMode)
            meters.loudness.process (channels, frames);
    };

    for (juce::int64 p = 0; p < length;)
    {
        if (options.cancelFlag != nullptr && options.cancelFlag->load())
        {
            m.failure = MeasurementFailure::cancelled;
            return;
        }
        const int n = (int) std::min<juce::int64> (blockFrames, length - p);
        if (! reader.read (&buffer, 0, n, p, true, true))
        {
            m.failure = MeasurementFailure::readFailed;
            return;
        }
        applyGain (buffer, n, options);
        meterBlock (limiter ? limiter->processAligned (buffer.getArrayOfWritePointers(), n) : n);
        p += n;
        if (options.afterBlock)
            options.afterBlock();
    }
    if (limiter)
    {
        // The frames the limiter's look-ahead still holds, so the render is as long as the source.
        for (int n; (n = limiter->flush (buffer.getArrayOfWritePointers(), buffer.getNumSamples())) > 0;)
            meterBlock (n);
        const auto stats = limiter->getStats();
        m.limiterReductionDb = stats.maxGainReductionDb;
        m.limitedShare = stats.limitedShare;
    }

    // Float files can hold NaN or infinite samples: every level and peak from them is meaningless.
    if (meters.stats.nonFiniteCount > 0)
    {
        m.failure = MeasurementFailure::nonFiniteSamples;
        return;
    }
    if (options.collectWaveform)
        m.waveform = meters.stats.waveform();
    m.samplePeakDb = m.peakDb = gainToDecibels (meters.stats.peak);
    m.peakLinear = meters.stats.peak;
    m.clippedSamples = meters.stats.clippedCount;

    if (meters.stats.peak < threshold)
    {
        m.failure = MeasurementFailure::silent;
        return;
    }

    if (options.measureTruePeak)
    {
        const auto tp = meters.truePeak.finish();
        if (! tp.valid)
        {
            m.failure = tp.failure;
            return;
        }
        // The interpolator's phases never fall on the samples themselves, so its peak can read below
        // the sample peak (a lone click, a crest that is a sample of its own): the true peak is never less.
        m.peakLinear = std::max (tp.linear, meters.stats.peak);
        m.peakDb = gainToDecibels (m.peakLinear);
    }

    if (lufsMode)
    {
        const auto loudness = meters.loudness.finish();
        m.loudnessRangeLu = loudness.loudnessRange;
        m.maxMomentaryLufs = loudness.maxMomentary;
        m.maxShortTermLufs = loudness.maxShortTerm;
        if (loudness.valid)
        {
            m.lufs = loudness.loudness;
            m.valid = true;
            m.asLufs = true;
            m.lufsApproximate = loudness.ungated;
        }
        else
        {
            m.failure = loudness.failure;
        }
        return;
    }

    if (meters.stats.activeCount > 0)
        m.rmsLinear = std::sqrt (meters.stats.activeEnergy / (double) meters.stats.activeCount);
    m.rmsDbfs = gainToDecibels (m.rmsLinear);
    // Active samples whose level is no level (zeros with the threshold at or below -100 dBFS, a
    // tone under -99 dBFS) are silence too: there is nothing to level, and nothing failed.
    if (! hasLevel (m.rmsDbfs))
    {
        m.failure = MeasurementFailure::noLevel;
        return;
    }
    m.valid = true;
}
} // namespace

void registerAudioFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();
}

LevelMeasurement analyzeFile (juce::AudioFormatManager& formats, const juce::File& file, const AnalysisOptions& options)
{
    LevelMeasurement m;
    SourceReader source (formats, file);
    const auto fail = [&m] (MeasurementFailure failure) {
        m = {};
        m.failure = failure;
        return m;
    };
    if (source.problem() != SourceProblem::none)
        return fail (measurementFailureFor (source.problem()));
    const auto& reader = *source.reader();
    if (reader.numChannels < 1 || reader.lengthInSamples < 1)
        return fail (MeasurementFailure::noSamples);
    if (options.expectedSource.isSet() && source.stampAtOpen() != options.expectedSource)
        return fail (MeasurementFailure::changedSinceMeasured);
    if (const auto problem = source.checkDeclaredLength(); problem != SourceProblem::none)
        return fail (measurementFailureFor (problem));

    measure (*source.reader(), options, m);
    if (m.failure == MeasurementFailure::cancelled || m.failure == MeasurementFailure::readFailed)
        return m;
    if (const auto problem = source.checkAfterReading(); problem != SourceProblem::none)
        return fail (measurementFailureFor (problem));
    m.source = source.stampAtOpen();
    return m;
}

MeasurementFailure measurementFailureFor (SourceProblem problem)
{
    switch (problem)
    {
        case SourceProblem::none: return MeasurementFailure::none;
        case SourceProblem::notFound: return MeasurementFailure::fileNotFound;
        case SourceProblem::notRegularFile: return MeasurementFailure::notRegularFile;
        case SourceProblem::permissionDenied: return MeasurementFailure::permissionDenied;
        case SourceProblem::truncated: return MeasurementFailure::truncated;
        case SourceProblem::changed: return MeasurementFailure::changedWhileRead;
        case SourceProblem::unsupported:
        default: return MeasurementFailure::unsupportedFormat;
    }
}


AnalysisOptions analysisOptionsFor (const AppSettings& settings)
{
    AnalysisOptions options;
    options.silenceThresholdDbfs = settings.silenceThresholdDbfs;
    options.mode = settings.targetMode;
    options.measureTruePeak = settings.useTruePeakForWarning;
    return options;
}

ChannelCheckResult checkChannels (juce::AudioFormatManager& formats, const juce::File& file)
{
    ChannelCheckResult result;
    const SourceReader source (formats, file);
    switch (source.problem())
    {
        case SourceProblem::none: break;
        case SourceProblem::notFound: result.failure = ChannelCheckResult::notFound; return result;
        case SourceProblem::notRegularFile: result.failure = ChannelCheckResult::notARegularFile; return result;
        case SourceProblem::permissionDenied: result.failure = ChannelCheckResult::permissionDenied; return result;
        default: result.failure = ChannelCheckResult::unreadable; return result;
    }
    result.channels = (int) source.reader()->numChannels;
    if (result.channels < 1)
        result.failure = ChannelCheckResult::unreadable;
    else if (result.channels > 2)
        result.failure = ChannelCheckResult::tooManyChannels;
    else
        result.ok = true;
    return result;
}

juce::String normaliseExtension (const juce::String& extension)
{
    auto e = extension.trim().toLowerCase();
    return e.startsWithChar ('.') ? e : "." + e;
}

juce::StringArray supportedExtensions (juce::AudioFormatManager& formats)
{
    juce::StringArray extensions;
    for (auto* format : formats)
        for (const auto& e : format->getFileExtensions())
            if (e.trim().isNotEmpty())
                extensions.addIfNotAlreadyThere (normaliseExtension (e));
    return extensions;
}

bool isSupportedExtension (juce::AudioFormatManager& formats, const juce::String& extension)
{
    return isSupportedExtension (supportedExtensions (formats), extension);
}

bool isSupportedExtension (const juce::StringArray& supported, const juce::String& extension)
{
    return extension.trim().isNotEmpty() && supported.contains (normaliseExtension (extension));
}
