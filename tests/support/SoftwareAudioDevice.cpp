#include "support/SoftwareAudioDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

SoftwareAudioOutput::SoftwareAudioOutput (int maxFramesToKeep) : maxFrames (maxFramesToKeep)
{
    for (auto& channel : kept)
        channel.reserve ((size_t) maxFrames);
}

void SoftwareAudioOutput::append (const float* const* channels, int numChannels, int numFrames)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto room = juce::jlimit (0, numFrames, maxFrames - (int) kept[0].size());
    for (size_t c = 0; c < kept.size(); ++c)
    {
        const auto* source = (int) c < numChannels ? channels[c] : nullptr;
        for (int i = 0; i < room; ++i)
            kept[c].push_back (source != nullptr ? source[i] : 0.0f);
    }
    frames += numFrames;
    ++blocks;
}

juce::int64 SoftwareAudioOutput::framesPlayed() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return frames;
}

int SoftwareAudioOutput::blocksPlayed() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return blocks;
}

bool SoftwareAudioOutput::waitForBlocks (int afterBlocks, int count, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (blocksPlayed() < afterBlocks + count)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

float SoftwareAudioOutput::peakFrom (juce::int64 fromFrame) const
{
    const std::lock_guard<std::mutex> guard (lock);
    float peak = 0.0f;
    for (const auto& channel : kept)
        for (auto i = (size_t) juce::jmax ((juce::int64) 0, fromFrame); i < channel.size(); ++i)
            peak = juce::jmax (peak, std::abs (channel[i]));
    return peak;
}

std::vector<float> SoftwareAudioOutput::channelFrom (int channel, juce::int64 fromFrame) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto& samples = kept[(size_t) channel];
    const auto start = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) samples.size(), fromFrame);
    return { samples.begin() + (std::ptrdiff_t) start, samples.end() };
}

bool SoftwareAudioOutput::isRunning() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return running;
}

void SoftwareAudioOutput::setRunning (bool shouldRun)
{
    const std::lock_guard<std::mutex> guard (lock);
    running = shouldRun;
}

namespace
{
/** Calls its callback from its own thread, block after block, paced by the device's rate. */
class SoftwareAudioIODevice : public juce::AudioIODevice, private juce::Thread
{
public:
    SoftwareAudioIODevice (const SoftwareDeviceOptions& o, std::shared_ptr<SoftwareAudioOutput> out)
        : juce::AudioIODevice (SoftwareAudioDeviceType::deviceName, "Software"),
          juce::Thread ("software audio device"),
          options (o),
          output (std::move (out))
    {
    }

    ~SoftwareAudioIODevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { options.sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { options.blockSize }; }
    int getDefaultBufferSize() override { return options.blockSize; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double, int) override
    {
        if (options.openError.isNotEmpty())
            return options.openError;
        activeOutputs = outputChannels;
        activeOutputs.setRange (2, activeOutputs.getHighestBit() + 1, false);
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == nullptr)
            return;
        stop();
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
        output->setRunning (true);
        startThread();
    }

    void stop() override
    {
        if (callback == nullptr)
            return;
        stopThread (5000);
        output->setRunning (false);
        auto* old = callback;
        callback = nullptr;
        old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return options.blockSize; }
    double getCurrentSampleRate() override { return options.sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run() override
    {
        std::vector<std::vector<float>> buffers (2, std::vector<float> ((size_t) options.blockSize));
        float* channels[2] = { activeOutputs[0] ? buffers[0].data() : nullptr, activeOutputs[1] ? buffers[1].data() : nullptr };
        const std::chrono::duration<double> blockTime (options.blockSize / (options.sampleRate * options.speed));
        auto due = std::chrono::steady_clock::now();

        while (! threadShouldExit())
        {
            callback->audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, options.blockSize, {});
            const float* played[2] = { buffers[0].data(), buffers[1].data() };
            output->append (played, activeOutputs[1] ? 2 : 1, options.blockSize);
            const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
            // After a stall the device goes on at its pace rather than catching up in a burst.
            due = std::max (due + step, std::chrono::steady_clock::now() - step);
            std::this_thread::sleep_until (due);
        }
    }

    SoftwareDeviceOptions options;
    std::shared_ptr<SoftwareAudioOutput> output;
    juce::BigInteger activeOutputs;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr; // set before the thread starts, cleared after it ends
};
} // namespace

SoftwareAudioDeviceType::SoftwareAudioDeviceType (SoftwareDeviceOptions o, std::shared_ptr<SoftwareAudioOutput> out)
    : juce::AudioIODeviceType ("Software"), options (std::move (o)), output (std::move (out))
{
}

juce::StringArray SoftwareAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    if (wantInputNames || ! options.hasDevice)
        return {};
    return { deviceName };
}

int SoftwareAudioDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    return forInput || ! options.hasDevice ? -1 : 0;
}

int SoftwareAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return device != nullptr && ! asInput && options.hasDevice ? 0 : -1;
}

juce::AudioIODevice* SoftwareAudioDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    if (! options.hasDevice || outputDeviceName != deviceName)
        return nullptr;
    return new SoftwareAudioIODevice (options, output);
}

SoftwareDevice::SoftwareDevice (SoftwareDeviceOptions o)
    : options (std::move (o)), output (std::make_shared<SoftwareAudioOutput> (options.maxCapturedFrames))
{
}

std::unique_ptr<juce::AudioIODeviceType> SoftwareDevice::makeType() const
{
    return std::make_unique<SoftwareAudioDeviceType> (options, output);
}
