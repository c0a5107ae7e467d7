#include "preview/AudioPreviewEngine.h"

void AudioPreviewEngine::GainAudioSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    if (input != nullptr)
        input->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void AudioPreviewEngine::GainAudioSource::releaseResources()
{
    if (input != nullptr)
        input->releaseResources();
}

void AudioPreviewEngine::GainAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (input == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    input->getNextAudioBlock (info);
    if (info.numSamples <= 0)
        return;

    // Read once, so that every channel of a block gets the same gain and clip decision.
    const auto blockGain = gain.load (std::memory_order_relaxed);
    const auto clip = clipToUnity.load (std::memory_order_relaxed);
    auto& buffer = *info.buffer;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        // Taking the write pointer also marks the buffer as not clear.
        auto* samples = buffer.getWritePointer (channel, info.startSample);
        juce::FloatVectorOperations::multiply (samples, blockGain, info.numSamples);
        if (clip)
            juce::FloatVectorOperations::clip (samples, samples, -1.0f, 1.0f, info.numSamples);
    }
}
