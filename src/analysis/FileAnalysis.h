#pragma once

#include "analysis/LevelMeasurement.h"
#include "analysis/SourceReader.h"
#include "settings/AppSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** The measurement failure for a source that cannot be measured as it stands. */
MeasurementFailure measurementFailureFor (SourceProblem);

/** Registers the formats this platform reads: WAV, AIFF, FLAC, Ogg Vorbis and MP3. */
void registerAudioFormats (juce::AudioFormatManager&);

/**
    Measures one file: streams it once in blocks of 65536 frames through the meters.
    Never throws; failures come back as valid = false with their MeasurementFailure. A file that
    ends before its header's length, or changes while it is read (or since expectedSource), is a
    failure, never measured as padded with silence.
    Blocking; call on a worker thread with a format manager of that thread's own.
*/
LevelMeasurement analyzeFile (juce::AudioFormatManager&, const juce::File&, const AnalysisOptions&);

/** Measures as the settings say: their silence threshold, target mode and kind of peak; the other
    options keep their defaults. */
AnalysisOptions analysisOptionsFor (const AppSettings&);

/** Opens the file once to learn whether it is mono or stereo (the import's admission test). */
ChannelCheckResult checkChannels (juce::AudioFormatManager&, const juce::File&);

/** Trimmed, lower-cased, with a leading "." added if missing: the form extensions are compared in. */
juce::String normaliseExtension (const juce::String& extension);

/** Every extension the registered formats claim, normalised, without duplicates. */
juce::StringArray supportedExtensions (juce::AudioFormatManager&);

/** Whether a file extension (with or without its dot, any case) is one the registered formats claim. */
bool isSupportedExtension (juce::AudioFormatManager&, const juce::String& extension);

/** The same test against a list supportedExtensions() gave, for callers that test many files. */
bool isSupportedExtension (const juce::StringArray& supported, const juce::String& extension);
