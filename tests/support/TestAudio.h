#pragma once

// Fixture helpers shared by every subsystem's tests: generated signals, audio files written
// through JUCE's writers, and a scoped temporary folder.

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/** One vector of samples per channel. */
using Signal = std::vector<std::vector<float>>;

/** A folder under the system temp folder, removed with everything inside when it goes. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& path() const noexcept { return folder; }
    juce::File file (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;
};

Signal sine (int channels, double sampleRate, double seconds, double frequency, double amplitude, double phaseRadians = 0.0);
Signal square (int channels, int halfPeriodSamples, int frames, float amplitude);
Signal silence (int channels, int frames);

/**
    Writes the signal through JUCE's writer for the file's extension (.wav, .aif/.aiff, .flac, .ogg).
    A 32-bit WAV is 32-bit float (JUCE's WAV writer). Parent folders are created.
    Fails the current test and returns false when the file cannot be written.
*/
bool writeAudioFile (const juce::File& file, const Signal& signal, double sampleRate, int bitsPerSample = 24);
