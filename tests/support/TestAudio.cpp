#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <unistd.h>

TempFolder::TempFolder()
    // A unique name: tests run in parallel processes.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("sonalto-test-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    // Folders made read-only by a test must be writable again to be removed.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findDirectories))
        entry.getFile().setReadOnly (false);
    folder.setReadOnly (false);
    folder.deleteRecursively();
}

Signal sine (int channels, double sampleRate, double seconds, double frequency, double amplitude, double phase)
{
    const auto frames = (size_t) std::llround (sampleRate * seconds);
    std::vector<float> samples (frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate + phase));
    return Signal ((size_t) channels, samples);
}

Signal square (int channels, int halfPeriod, int frames, float amplitude)
{
    std::vector<float> samples ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        samples[(size_t) i] = ((i / halfPeriod) % 2 == 0) ? amplitude : -amplitude;
    return Signal ((size_t) channels, samples);
}

Signal silence (int channels, int frames)
{
    return Signal ((size_t) channels, std::vector<float> ((size_t) frames, 0.0f));
}

bool writeAudioFile (const juce::File& file, const Signal& signal, double sampleRate, int bits,
                     const juce::StringPairArray& metadata)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
    {
        ADD_FAILURE() << "no format for " << file.getFullPathName();
        return false;
    }
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
        return false;
    }
    const int channels = (int) signal.size();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned) channels, bits, metadata, 0));
    if (writer == nullptr)
    {
        ADD_FAILURE() << "no writer for " << file.getFullPathName() << " at " << bits << " bits";
        return false;
    }
    stream.release(); // the writer owns the stream now

    std::vector<const float*> pointers;
    for (const auto& ch : signal)
        pointers.push_back (ch.data());
    const int frames = signal.empty() ? 0 : (int) signal[0].size();
    if (frames > 0 && ! writer->writeFromFloatArrays (pointers.data(), channels, frames))
    {
        ADD_FAILURE() << "write failed for " << file.getFullPathName();
        return false;
    }
    return true;
}

namespace
{
std::unique_ptr<juce::AudioFormatReader> openTestReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}
} // namespace

bool readAudioInfo (const juce::File& file, AudioFileInfo& info)
{
    const auto reader = openTestReader (file);
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return false;
    }
    info = { reader->getFormatName(), (int) reader->bitsPerSample, reader->usesFloatingPointData,
             (int) reader->numChannels, reader->sampleRate, reader->lengthInSamples };
    return true;
}

std::vector<std::vector<int>> readRawSamples (const juce::File& file)
{
    const auto reader = openTestReader (file);
    if (reader == nullptr)
        return {};
    const int channels = (int) reader->numChannels;
    const int frames = (int) reader->lengthInSamples;
    std::vector<std::vector<int>> samples ((size_t) channels, std::vector<int> ((size_t) frames));
    std::vector<int*> pointers;
    for (auto& channel : samples)
        pointers.push_back (channel.data());
    if (! reader->read (pointers.data(), channels, 0, frames, false))
        return {};
    return samples;
}

Signal readAudioFile (const juce::File& file)
{
    const auto reader = openTestReader (file);
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
        return {};
    Signal signal;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        signal.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
    return signal;
}

bool writeLongStereoFile (const juce::File& file, double seconds, double sampleRate, int bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (format == nullptr || ! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, 2, bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    juce::Random random (42);
    const int chunk = (int) sampleRate * 10;
    juce::AudioBuffer<float> buffer (2, chunk);
    const auto twoPi = juce::MathConstants<double>::twoPi;
    for (juce::int64 written = 0, total = (juce::int64) (seconds * sampleRate); written < total; written += chunk)
    {
        const int n = (int) std::min<juce::int64> (chunk, total - written);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double t = (double) (written + i) / sampleRate;
                buffer.setSample (ch, i, (float) (0.2 * std::sin (twoPi * 220 * t) + 0.1 * std::sin (twoPi * (3000 + ch) * t)
                                                  + 0.05 * (random.nextFloat() * 2 - 1)));
            }
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
    }
    return true;
}

void keepFirstBytes (const juce::File& file, juce::int64 bytes)
{
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) bytes), 0) << file.getFullPathName();
}

void setWavDataSize (const juce::File& file, juce::uint32 size)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    const auto* bytes = static_cast<const char*> (data.getData());
    for (size_t i = 12; i + 8 <= data.getSize(); ++i)
        if (std::memcmp (bytes + i, "data", 4) == 0)
        {
            const auto le = juce::ByteOrder::swapIfBigEndian (size);
            data.copyFrom (&le, (int) i + 4, 4);
            ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
            return;
        }
    FAIL() << "no data chunk in " << file.getFullPathName();
}
