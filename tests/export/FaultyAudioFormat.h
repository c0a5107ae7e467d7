#pragma once

// A test format for files named *.faulty that hold WAV data: its reader calls a hook before every
// read and can fail reads from a given one on, as a source does that vanishes mid-export (a
// removed drive, a network share gone).

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

struct ReadFaults
{
    int failFromRead = -1;                    // 1-based number of the first read that fails; -1 never
    std::function<void (int readNumber)> beforeRead; // called before every read
};

class FaultyAudioFormat : public juce::AudioFormat
{
public:
    explicit FaultyAudioFormat (ReadFaults f) : juce::AudioFormat ("Faulty WAV", ".faulty"), faults (std::move (f)) {}

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        std::unique_ptr<juce::AudioFormatReader> wav (juce::WavAudioFormat().createReaderFor (stream, deleteStreamIfOpeningFails));
        return wav != nullptr ? new Reader (std::move (wav), faults) : nullptr;
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    class Reader : public juce::AudioFormatReader
    {
    public:
        Reader (std::unique_ptr<juce::AudioFormatReader> w, const ReadFaults& f)
            : juce::AudioFormatReader (nullptr, "Faulty WAV"), wav (std::move (w)), faults (f)
        {
            sampleRate = wav->sampleRate;
            bitsPerSample = wav->bitsPerSample;
            lengthInSamples = wav->lengthInSamples;
            numChannels = wav->numChannels;
            usesFloatingPointData = wav->usesFloatingPointData;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            ++reads;
            if (faults.beforeRead)
                faults.beforeRead (reads);
            if (faults.failFromRead > 0 && reads >= faults.failFromRead)
                return false;
            return wav->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
        }

    private:
        std::unique_ptr<juce::AudioFormatReader> wav;
        ReadFaults faults;
        int reads = 0;
    };

    ReadFaults faults;
};
