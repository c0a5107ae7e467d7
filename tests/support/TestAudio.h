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
    A 32-bit WAV is 32-bit float (JUCE's WAV writer). Parent folders are created. The metadata
    goes to the writer as it is (for WAV: the bext, INFO and other chunks JUCE writes).
    Fails the current test and returns false when the file cannot be written.
*/
bool writeAudioFile (const juce::File& file, const Signal& signal, double sampleRate, int bitsPerSample = 24,
                     const juce::StringPairArray& metadata = {});

/**
    Writes a long stereo file of music-like material (two tones over noise) in 10-second pieces,
    so that memory stays low whatever the length: the benchmarks' input. Returns false on failure.
*/
bool writeLongStereoFile (const juce::File& file, double seconds, double sampleRate, int bitsPerSample);

/** What a reader reports about an audio file. */
struct AudioFileInfo
{
    juce::String formatName;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 frames = 0;
};

/** Opens the file with JUCE's basic formats; fails the current test and returns false when none reads it. */
bool readAudioInfo (const juce::File& file, AudioFileInfo& info);

/** Every sample as the reader delivers it in 32 bits: integer files left-justified (the top
    bitsPerSample bits hold the value), float files as the raw bits of each float. One vector per channel. */
std::vector<std::vector<int>> readRawSamples (const juce::File& file);

/** The file's samples as floats, one vector per channel; empty when it cannot be read. */
Signal readAudioFile (const juce::File& file);

/** Keeps the first bytes of a file and drops the rest, as a cut-off download or `head -c` does. */
void keepFirstBytes (const juce::File& file, juce::int64 bytes);

/** Patches a WAV file's data chunk size, so that the header claims more (or less) than is there. */
void setWavDataSize (const juce::File& file, juce::uint32 size);
